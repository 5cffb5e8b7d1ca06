/*
 * Builds a list of folders, resolves relative names against it, and separately decides whether the
 * process leaves its start folder. DataFile searches the list that SetDataFolders stored; the list
 * has no lock, so it has to be set before other threads look names up. EnterWorkingFolder changes
 * the current folder of the whole process, which also moves the meaning of names that DataFile
 * returns unresolved.
 */
#include "core/DataFolders.h"

#include <system_error>
#include <utility>

#include "core/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& ProcessDataFolders() {
  static std::vector<fs::path> folders;
  return folders;
}

}  // namespace

std::vector<fs::path> DataFolders(const fs::path& startFolder, const fs::path& programFolder) {
  // Normalised as text, without asking the disk: /usr/bin gives /usr/share/morvane whether or not
  // that folder exists.
  return {startFolder, programFolder, (programFolder / ".." / "share" / "morvane").lexically_normal()};
}

std::string FindDataFile(std::string_view relative, const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    const fs::path candidate = folder / relative;
    // With an error code instead of an exception, a folder that cannot be examined counts as not
    // holding the file.
    std::error_code error;
    if (fs::exists(candidate, error)) return candidate.string();
  }
  return std::string(relative);
}

void SetDataFolders(std::vector<fs::path> folders) { ProcessDataFolders() = std::move(folders); }

std::string DataFile(std::string_view relative) { return FindDataFile(relative, ProcessDataFolders()); }

bool WorksInStartFolder(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder / kSettingsFileName, error) || fs::is_directory(folder / "lng", error);
}

std::optional<fs::path> PlayerFolder(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is to be ignored, as if it were unset.
  if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "morvane";
  if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home) / ".local" / "share" / "morvane";
  return std::nullopt;
}

std::optional<fs::path> EnterWorkingFolder(const fs::path& startFolder, const char* xdgDataHome,
                                           const char* home) {
  if (WorksInStartFolder(startFolder)) return std::nullopt;
  const std::optional<fs::path> own = PlayerFolder(xdgDataHome, home);
  if (!own) return std::nullopt;
  std::error_code error;
  // A folder that exists already is no error, so later starts pass here too.
  fs::create_directories(*own, error);
  if (error) return std::nullopt;
  fs::current_path(*own, error);
  if (error) return std::nullopt;
  return own;
}
