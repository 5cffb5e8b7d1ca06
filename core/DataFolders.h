// Where the program finds the files it reads at run time (lng/, gfx/, snd/)
// and which folder it works in (settings.cfg, saves/, the file dialogs).
//
// Data files are looked up in the folder the program was started from, then
// in the program file's folder, then in ../share/morvane beside it (an
// installed program: /usr/bin/morvane reads /usr/share/morvane/).
//
// A program started in a folder that holds "settings.cfg" or a "lng" folder
// (a checkout, a folder the player keeps the game in) works there. Otherwise
// (a start from the desktop menu or from a terminal elsewhere) it works in
// the player's own folder, $XDG_DATA_HOME/morvane or ~/.local/share/morvane,
// made on first start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The data folders of a program started in `startFolder` whose program file
// lies in `programFolder`, in the order they are searched.
std::vector<std::filesystem::path> DataFolders(const std::filesystem::path& startFolder,
                                               const std::filesystem::path& programFolder);

// `relative` in the first of `folders` that holds it; `relative` itself when
// none does, so that a missing file is named as the program asks for it.
std::string FindDataFile(std::string_view relative, const std::vector<std::filesystem::path>& folders);

// The data folders of this process, set once at start by the program. Until
// then (and in tests) there are none and DataFile returns every name as it
// is, relative to the current folder.
void SetDataFolders(std::vector<std::filesystem::path> folders);
std::string DataFile(std::string_view relative);

// True when a program started in `folder` works there: it holds
// "settings.cfg" or a "lng" folder.
bool WorksInStartFolder(const std::filesystem::path& folder);

// The player's own folder: `xdgDataHome`/morvane, or
// `home`/.local/share/morvane when `xdgDataHome` is unset, empty or not an
// absolute path; nothing when neither can be used.
std::optional<std::filesystem::path> PlayerFolder(const char* xdgDataHome, const char* home);

// For a program started in `startFolder`: when it does not work there, makes
// the player's own folder (see PlayerFolder) and makes it the current folder.
// Returns the folder entered; nothing when the program stays where it is
// (also when the own folder cannot be made or entered).
std::optional<std::filesystem::path> EnterWorkingFolder(const std::filesystem::path& startFolder,
                                                        const char* xdgDataHome, const char* home);
