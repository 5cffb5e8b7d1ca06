// Replacing a file's content so that a reader never sees half of it.
#pragma once

#include <filesystem>
#include <string_view>

// Whether a write waits until the content is on the disk.
enum class TFileSync : bool { No, Yes };

// Writes `content` to a temporary file beside `path` and renames it over
// `path`: a write that fails half-way (a full disk, a crash) leaves the old
// file whole. `ownerOnly`: the file is readable and writable by the player
// alone, from before anything is written to it; otherwise a file that is
// replaced keeps its permissions and a new one gets the system's default for
// new files. `sync` No: not waited for on the disk, quick enough for a file
// written after every half-move (a crash of the system may then lose the
// newest content, never leave half of it). False when the content could not
// be put in place (the old file, if any, is then unchanged).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, bool ownerOnly,
                         TFileSync sync = TFileSync::Yes);

// Renames a file the program cannot use to `path`.damaged (or .damaged2, ...
// when that is taken), so that it is kept for the player and never
// overwritten. The new path; empty when it could not be moved.
std::filesystem::path SetFileAside(const std::filesystem::path& path);
