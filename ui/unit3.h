// Unit3: the notice dialog, TForm3, shown when no install directory is known.
#pragma once

#include "form.h"

class TApplication;

class TForm3 : public TForm {
public:
    explicit TForm3(TApplication* owner);

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TButton* Button2 = nullptr;  // "specify the destination": hidden, no action
    TButton* Button3 = nullptr;  // exit
    TLabel* Label6 = nullptr;    // empty, below the client area

    void FormShow(TObject* sender);
    void Button3Click(TObject* sender);
};

extern TForm3* Form3;
