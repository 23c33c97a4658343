// The packer's command-line tests' fixture: a fresh folder per test, files
// written into it, the packer run on arguments with its output captured,
// and a snapshot of every file, to show a refused command changed nothing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "stub_builder.h"
#include "test_inputs.h"

class PackerCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            test_inputs::fs::temp_directory_path() / ("packer_test_" + std::to_string(std::random_device{}()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        test_inputs::fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        test_inputs::fs::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / test_inputs::fs::u8path(name)).u8string(); }

    void Write(const std::string& name, const test_inputs::Bytes& bytes) const {
        std::ofstream f(dir_ / test_inputs::fs::u8path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    test_inputs::Bytes Read(const std::string& name) const {
        return test_inputs::ReadFile(dir_ / test_inputs::fs::u8path(name));
    }

    int Run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        return packer::RunPacker(args, out_, err_, false);
    }

    // Every file of the folder with its bytes (folders as empty entries).
    std::map<std::string, test_inputs::Bytes> Snapshot() const {
        std::map<std::string, test_inputs::Bytes> files;
        for (const auto& entry : test_inputs::fs::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().lexically_relative(dir_).u8string();
            files[name] = entry.is_regular_file() ? test_inputs::ReadFile(entry.path()) : test_inputs::Bytes{};
        }
        return files;
    }

    test_inputs::fs::path dir_;
    std::ostringstream out_, err_;
};

// A small Windows program (not a SETUP stub: it has no forms).
inline test_inputs::Bytes Program() { return BuildStub({false, true, false, false, 3, {}, {}, {}}); }

// A SETUP stub, PE32 or PE32+, with any extra resources.
inline test_inputs::Bytes Stub(bool pe32Plus = false, std::vector<ResourceLeaf> extra = {}) {
    StubShape shape{pe32Plus, true, false, false, 2, StubForms(), {}, {}};
    shape.resources.insert(shape.resources.end(), extra.begin(), extra.end());
    return BuildStub(shape);
}
