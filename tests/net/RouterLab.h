// A home router made of network namespaces (router_lab.sh) for tests of port
// mapping: a LAN host behind a masquerading router that runs miniupnpd, and
// a far host outside. A thread is moved into a namespace with Enter(); the
// threads it starts afterwards (a connection's worker, the port mapper) are
// born there, and so are the sockets they make.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace router_lab {

inline constexpr const char* kExternal = "198.0.0.1";

// Why the lab cannot run here, or "" when it can.
inline std::string Missing() {
  if (geteuid() != 0) return "needs root (network namespaces)";
  if (access("/usr/sbin/ip", X_OK) != 0 && access("/bin/ip", X_OK) != 0) return "needs iproute2";
  for (const char* tool : {"/usr/sbin/miniupnpd", "/usr/sbin/nft"})
    if (access(tool, X_OK) != 0) return std::string("needs ") + tool + " (scripts/install-deps.sh)";
  return {};
}

inline std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) text += buffer.data();
    pclose(pipe);
  }
  return text;
}

// Moves the calling thread into network namespace `name`.
inline bool EnterNamespace(const std::string& name) {
  const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

// One lab, named after the process so that test programs running side by
// side do not meet. The thread that made it goes back to its own namespace
// when the lab is taken down.
class TLab {
 public:
  explicit TLab(std::string script)
      : script_(std::move(script)),
        name_("mvt" + std::to_string(getpid() % 100000)),
        dir_(std::filesystem::temp_directory_path() / name_) {
    home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    Run("down " + name_ + " " + dir_.string());
  }
  ~TLab() {
    if (home_ >= 0) {
      setns(home_, CLONE_NEWNET);
      close(home_);
    }
    Run("down " + name_ + " " + dir_.string());
    std::filesystem::remove_all(dir_);
  }
  TLab(const TLab&) = delete;
  TLab& operator=(const TLab&) = delete;

  // The router with miniupnpd, NAT-PMP on or off in the daemon.
  bool Up(bool natPmp) { return Run("up " + name_ + " " + dir_.string() + (natPmp ? " yes" : " no")) == 0; }
  // Only a LAN host, with no gateway at all.
  bool Alone() { return Run("alone " + name_) == 0; }
  bool EnterLan() const { return EnterNamespace(name_ + "-lan"); }
  bool EnterFar() const { return EnterNamespace(name_ + "-wan"); }
  const std::string& Name() const { return name_; }

  // The daemon's forwarding rules, read from the router.
  std::string Rules() const { return Output(script_ + " rules " + name_); }
  bool Forwards(std::uint16_t port) const {
    return Rules().find("dport " + std::to_string(port)) != std::string::npos;
  }

 private:
  int Run(const std::string& arguments) const {
    return std::system((script_ + " " + arguments + " >&2").c_str());
  }

  std::string script_;
  std::string name_;
  std::filesystem::path dir_;
  int home_ = -1;
};

}  // namespace router_lab
