#pragma once
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace qmtest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TestFolder {
public:
  TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-updates-XXXXXX").string();
    if (::mkdtemp(pattern.data())) mPath = pattern;
  }
  ~TestFolder() {
    std::error_code error;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, error);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::filesystem::path& Path() const { return mPath; }

private:
  std::filesystem::path mPath;
};

// Sets (or with nullopt, removes) an environment variable and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (mOld) ::setenv(mName, mOld->c_str(), 1);
    else ::unsetenv(mName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* mName;
  std::optional<std::string> mOld;
};

} // namespace qmtest
