// Edits of an executable's raw-data resources, for the copies of SETUP.exe
// the tests start. (Wine's UpdateResource cannot remove or replace a
// resource, so the packer's resource writer makes the edited image.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Renames the RT_RCDATA resource `name` to `newName`, so that `name` is missing.
// Throws std::runtime_error when the image or the resource is not found.
void RenameRcData(std::vector<std::uint8_t>& image, const std::wstring& name, const std::wstring& newName);

// Puts `data` in place of the RT_RCDATA resource's bytes.
void ReplaceRcData(std::vector<std::uint8_t>& image, const std::wstring& name, const std::vector<std::uint8_t>& data);
