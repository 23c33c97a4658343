// The banner as the packer writes it: each line measured, and a publisher's
// file made into the resource's text.
#include "banner_format.h"
#include "banner_rules.h"

namespace payload {

BannerVerdict CheckBannerToWrite(const char* text, std::size_t size) {
    return CheckBannerText<true>(text, size, BannerCharWidth);
}

std::string BannerResourceText(const std::string& file) {
    std::string text = file.rfind("\xEF\xBB\xBF", 0) == 0 ? file.substr(3) : file;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i] == '\t' ? ' ' : text[i];
    }
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    return plain;
}

}  // namespace payload
