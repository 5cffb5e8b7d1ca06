// Two home routers that map nothing and a piece of "internet" with coturn as
// STUN and TURN server, made of network namespaces by ice_lab.sh (as root),
// for the tests and benchmarks of links over ICE. A link is made inside a
// LAN host's namespace with LinkIn: its agent's thread, and so its sockets,
// are born there.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "RouterLab.h"
#include "net/IceLink.h"

namespace ice_lab {

// The lab's fixed facts (ice_lab.sh).
inline const TIceServer kStun{"198.51.100.1", 3478};
inline const TIceServer kStunOtherAddress{"198.51.100.2", 3478};
inline const TTurnServer kTurn{{"198.51.100.1", 3478}, "morvane", "lab-secret"};

inline std::string Missing() {
  if (geteuid() != 0) return "needs root (network namespaces)";
  for (const char* tool : {"/usr/sbin/nft", "/usr/bin/turnserver"})
    if (access(tool, X_OK) != 0) return std::string("needs ") + tool + " (scripts/install-deps.sh)";
  return {};
}

// The two routers and the "internet" with coturn, named after the process.
class TIceLab {
 public:
  TIceLab()
      : name_("mvi" + std::to_string(getpid() % 100000)),
        dir_(std::filesystem::temp_directory_path() / name_) {
    Run("down");
  }
  ~TIceLab() {
    Run("down");
    std::filesystem::remove_all(dir_);
  }
  TIceLab(const TIceLab&) = delete;
  TIceLab& operator=(const TIceLab&) = delete;

  // `udpIdle`: seconds after which the routers forget an idle UDP mapping
  // (0: Linux's own).
  bool Up(const std::string& mode, int udpIdle = 0) {
    return Run("up", mode + (udpIdle > 0 ? " " + std::to_string(udpIdle) : "")) == 0;
  }

  bool RestartTurn() { return Run("restart-turn") == 0; }
  bool Stall(bool on) const {
    return std::system((Command("stall", on ? "on" : "off") + " >&2").c_str()) == 0;
  }
  // Packets router A has dropped since its stall began.
  int Dropped() const { return std::atoi(router_lab::Output(Command("dropped")).c_str()); }

  // One datagram from LAN host `side`'s local UDP port `port` to a port of
  // the "internet" where nobody answers: its router makes a mapping for it.
  void MapFrom(const std::string& side, std::uint16_t port) const {
    std::thread([&] {
      if (!router_lab::EnterNamespace(name_ + "-" + side)) return;
      const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in from{}, to{};
      from.sin_family = to.sin_family = AF_INET;
      from.sin_port = htons(port);
      to.sin_port = htons(kNobodysPort);
      inet_pton(AF_INET, kStun.host.c_str(), &to.sin_addr);
      if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0)
        sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      close(fd);
    }).join();
  }
  // Whether LAN host `side`'s router still keeps the mapping MapFrom made.
  bool Keeps(const std::string& side, std::uint16_t port) const {
    const std::string table =
        router_lab::Output("ip netns exec " + name_ + "-r" + side + " cat /proc/net/nf_conntrack");
    return table.find("sport=" + std::to_string(port) + " dport=" + std::to_string(kNobodysPort) + " ") !=
           std::string::npos;
  }

  // A link made in the namespace of LAN host `side` ("a" or "b"): its
  // agent's thread, and so its sockets, are born there.
  std::shared_ptr<TIceLink> LinkIn(const std::string& side, TIceRole role,
                                   const TIceSettings& settings) const {
    std::shared_ptr<TIceLink> link;
    std::thread([&] {
      if (router_lab::EnterNamespace(name_ + "-" + side)) link = std::make_shared<TIceLink>(role, settings);
    }).join();
    return link;
  }

 private:
  static constexpr std::uint16_t kNobodysPort = 9;
  std::string Command(const std::string& command, const std::string& argument = {}) const {
    return std::string(MORVANE_ICE_LAB) + " " + command + " " + name_ +
           (argument.empty() ? "" : " " + argument);
  }
  int Run(const std::string& command, const std::string& mode = {}) const {
    return std::system((Command(command, dir_.string() + " " + mode) + " >&2").c_str());
  }
  std::string name_;
  std::filesystem::path dir_;
};

// The STUN servers both sides use, and the TURN server when `turn`.
inline TIceSettings LabSettings(bool turn) {
  TIceSettings settings;
  settings.stunServers = {kStun, kStunOtherAddress};
  if (turn) settings.turn = kTurn;
  return settings;
}

}  // namespace ice_lab
