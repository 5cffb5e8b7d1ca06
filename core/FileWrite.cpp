#include "core/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace fs = std::filesystem;

bool WriteFileAtomically(const fs::path& path, std::string_view content, bool ownerOnly, TFileSync sync) {
  std::error_code error;
  if (fs::is_directory(path, error)) return false;
  fs::path temporary = path;
  temporary += ".tmp" + std::to_string(std::random_device{}());
  // Made with its final permissions: a file only the player may read is
  // never readable by others, not even empty. A file that is replaced keeps
  // its own (set exactly, whatever the umask would take away).
  struct stat existing {};
  const bool keep = !ownerOnly && ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const int handle =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly || keep ? 0600 : 0666);
  if (handle < 0) return false;
  bool ok = !keep || ::fchmod(handle, existing.st_mode & 07777) == 0;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(handle, content.data() + done, content.size() - done);
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
  if (sync == TFileSync::Yes) ok = ::fsync(handle) == 0 && ok;
  ok = ::close(handle) == 0 && ok;
  if (ok) fs::rename(temporary, path, error);
  if (!ok || error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

fs::path SetFileAside(const fs::path& path) {
  std::error_code error;
  fs::path aside;
  for (int n = 1;; ++n) {
    aside = path;
    aside += n == 1 ? std::string(".damaged") : ".damaged" + std::to_string(n);
    if (!fs::exists(aside, error)) break;
  }
  fs::rename(path, aside, error);
  return error ? fs::path() : aside;
}
