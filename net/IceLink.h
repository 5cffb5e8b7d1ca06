// A link between two programs over ICE: one reliable ICE agent (libnice,
// pseudo-TCP over UDP) that finds a path through both sides' NATs, handed to
// the rest of the program as the same byte stream a TCP socket gives.
//
// The host makes a link and, once its candidates are gathered, shows the
// invitation code (LocalCode). The joiner makes a link, gives it the
// invitation (TakeRemoteCode) and, once gathered, shows its answer code; its
// connectivity checks start at once. The host gives its link the answer and
// its checks start. When a path stands, TakeStream gives a connected stream
// handle (one end of a local socket pair) for the connection object to adopt,
// exactly as it adopts an accepted or connected TCP socket: the key, the
// secure upgrade, the nicks and the game then run over it unchanged.
//
// The agent runs in a thread of its own with its own GLib main context; every
// public call may come from any thread and none waits for the network.
// WakeHandle becomes readable whenever Status() has changed, for an event
// loop (or poll) to watch.
//
// Passing the codes on takes the players a while, longer than the agent's
// checks last. While the joiner waits for the host to take its answer, both
// sides keep their NATs' mappings alive (keepAliveMs), and the joiner's link
// does not fail when its own checks end: the host's checks, once it has the
// answer, find it still there. The host's link fails when its checks end.
//
// The bridge between the socket pair and the agent: what the connection
// writes is read from the pair and handed to the agent as far as the agent's
// send window takes it; the rest waits for the agent's "writable" signal, and
// nothing more is read from the pair meanwhile, so a slow path slows the
// writer down as a TCP socket would. What arrives is written to the pair; a
// link whose reader lets more than kMaxInbound bytes pile up is cut. The
// connection closing its end ends the link (after what it wrote has been
// handed on); the path failing closes the pair, which the connection sees as
// a peer gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Invitation.h"

// A STUN or TURN server: a numeric address or a host name, and a UDP port.
struct TIceServer {
  std::string host;
  std::uint16_t port = 3478;
  bool operator==(const TIceServer&) const = default;
};

struct TTurnServer {
  TIceServer server;
  std::string user;
  std::string password;
  bool operator==(const TTurnServer&) const = default;
};

struct TIceSettings {
  // Asked in this order for this computer's public address; the first that
  // can be looked up is the agent's. With two or more, the first two also
  // tell whether this side's NAT gives each destination a port of its own
  // (then only a TURN relay can reach it from behind another such NAT).
  std::vector<TIceServer> stunServers;
  std::optional<TTurnServer> turn;
  // The local addresses to gather from; empty: every address of this
  // computer (loopback only when there is nothing else).
  std::vector<std::string> localAddresses;
  // How long a looked-up name may take.
  int resolveTimeoutMs = 3000;
  // Until a path stands, each of the agent's sockets says a word this often
  // to the servers and to the other side's candidates, so that the NATs on
  // the way keep their mappings and openings while the players pass the
  // codes on (a home router forgets an idle UDP mapping after 30 s or so).
  int keepAliveMs = 10000;
  // How long the joiner waits for the host to take its answer: its own
  // checks end after a few seconds, and it then answers the host's checks
  // whenever they come.
  int joinerPatienceMs = 10 * 60 * 1000;
};

// "host:port" or "host" (port 3478); an IPv6 address in brackets with a port.
// Empty for text that names no server.
std::optional<TIceServer> ParseIceServer(std::string_view text);
std::string IceServerText(const TIceServer& server);
// A list in one line, separated by spaces or commas; entries that name no
// server are left out.
std::vector<TIceServer> ParseIceServerList(std::string_view text);

enum class TIcePhase : std::uint8_t {
  Gathering,  // finding this side's candidates
  Waiting,    // the host's invitation is ready; no answer yet
  Checking,   // both sides' candidates known; looking for a path
  Connected,  // a path stands; the stream can be taken
  Failed,
};

enum class TIceFailure : std::uint8_t {
  None,
  // No candidate at all: no network, or every server failed.
  NoCandidates,
  // Both sides are behind NATs that give each destination a new port, and
  // neither has a TURN relay: no path can exist.
  BothSymmetric,
  // Every candidate pair was tried; none answered.
  NoPath,
  // The path stood and was lost, or the agent failed.
  Lost,
};

// How the path that stands goes, from this side's candidate.
enum class TIcePath : std::uint8_t { None, Direct, ThroughNat, Relayed };

struct TIceStatus {
  TIcePhase phase = TIcePhase::Gathering;
  TIceFailure failure = TIceFailure::None;
  // This side's code once gathered: an invitation (host) or an answer.
  std::string localCode;
  // Whether this side's NAT gives each destination a port of its own, as
  // far as the STUN servers could tell.
  bool symmetricHere = false;
  // The joiner's own checks have ended without a path: it now waits for the
  // host's checks, which come once the host has taken the answer.
  bool waitingForHost = false;
  TIcePath path = TIcePath::None;
  // The selected pair, "local -> remote" with each candidate's type, for the
  // diagnostic log.
  std::string pathText;
};

class TIceLink {
 public:
  // Bytes that arrived and that the connection has not read yet, beyond
  // which the link is cut.
  static constexpr std::size_t kMaxInbound = 4 * 1024 * 1024;
  // How long ago a code may have been made and still be taken.
  static constexpr std::int64_t kCodeLifetimeSeconds = 3600;

  // Starts the agent's thread and gathering. `role` Host makes the
  // invitation and controls the checks; Joiner answers.
  TIceLink(TIceRole role, TIceSettings settings);
  ~TIceLink();
  TIceLink(const TIceLink&) = delete;
  TIceLink& operator=(const TIceLink&) = delete;

  TIceRole Role() const { return role_; }
  // Readable whenever the status has changed since the last Status() call.
  int WakeHandle() const;
  TIceStatus Status();
  // The other side's code: the host takes an answer, the joiner an
  // invitation, once. Refused (with the reason) when it is not such a code,
  // is damaged or too old, or a code was already taken; `now` is seconds
  // since 1970.
  TOfferRefusal TakeRemoteCode(std::string_view code, std::int64_t now);
  // Once connected: the handle of the stream, for the connection to adopt
  // (the caller closes it); -1 before, and after the first call.
  int TakeStream();

 private:
  class TAgent;
  TIceRole role_;
  std::unique_ptr<TAgent> agent_;
};
