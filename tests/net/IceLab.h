// Two home routers that map nothing and a piece of "internet" with coturn as
// STUN and TURN server, made of network namespaces by ice_lab.sh (as root),
// for the tests and benchmarks of links over ICE. A link is made inside a
// LAN host's namespace with LinkIn: its agent's thread, and so its sockets,
// are born there.
#pragma once

#include <unistd.h>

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
  bool Stall(bool on) {
    return std::system(
               (std::string(MORVANE_ICE_LAB) + " stall " + name_ + (on ? " on" : " off") + " >&2").c_str()) ==
           0;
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
  int Run(const std::string& command, const std::string& mode = {}) const {
    return std::system((std::string(MORVANE_ICE_LAB) + " " + command + " " + name_ + " " + dir_.string() +
                        " " + mode + " >&2")
                           .c_str());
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
