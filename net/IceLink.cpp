#include "net/IceLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <netinet/in.h>
#include <nice/agent.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "core/Decimal.h"
#include "net/Socket.h"
#include "net/StunProbe.h"

namespace {

// What the bridge reads from the connection at once.
constexpr std::size_t kReadChunk = 64 * 1024;
// How long the end of a link waits for the TURN server to free its relay.
constexpr auto kCloseWait = std::chrono::milliseconds(500);

// The numeric address of `server`'s first IPv4 address (or IPv6 when it has
// none), or "" when the name cannot be looked up in time (or the link
// ends meanwhile).
std::string NumericAddress(const TIceServer& server, int timeoutMs, const std::atomic<bool>& cancelled) {
  if (ParseIpAddress(server.host)) return server.host;
  const TResolveResult found = ResolveHost(server.host, server.port, timeoutMs, cancelled);
  const sockaddr_storage* chosen = nullptr;
  for (const sockaddr_storage& address : found.addresses) {
    if (address.ss_family == AF_INET) {
      chosen = &address;
      break;
    }
    if (chosen == nullptr && address.ss_family == AF_INET6) chosen = &address;
  }
  if (chosen == nullptr) return {};
  std::array<char, INET6_ADDRSTRLEN> text{};
  const void* raw = chosen->ss_family == AF_INET
                        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(chosen)->sin_addr)
                        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(chosen)->sin6_addr);
  if (inet_ntop(chosen->ss_family, raw, text.data(), text.size()) == nullptr) return {};
  return text.data();
}

// The agent's SDP with at most kMaxCandidates candidates, relayed ones first,
// then server-reflexive, then host ones, each kind in the agent's order;
// link-local IPv6 candidates (useless without their interface) left out.
std::string TrimmedSdp(std::string_view sdp) {
  std::string head;
  std::array<std::vector<std::string_view>, 3> byKind;  // relay, srflx, host
  while (!sdp.empty()) {
    const std::size_t end = sdp.find('\n');
    const std::string_view line = sdp.substr(0, end == std::string_view::npos ? sdp.size() : end + 1);
    sdp.remove_prefix(line.size());
    if (!line.starts_with("a=candidate:")) {
      head += line;
    } else if (line.find(" typ relay") != std::string_view::npos) {
      byKind[0].push_back(line);
    } else if (line.find(" typ srflx") != std::string_view::npos) {
      byKind[1].push_back(line);
    } else if (line.find(" typ host") != std::string_view::npos &&
               line.find(" fe80:") == std::string_view::npos &&
               line.find(" FE80:") == std::string_view::npos) {
      byKind[2].push_back(line);
    }
  }
  std::size_t kept = 0;
  for (const auto& lines : byKind)
    for (const std::string_view line : lines)
      if (kept++ < kMaxCandidates) head += line;
  return head;
}

TIcePath PathOf(const NiceCandidate& local, const NiceCandidate& remote) {
  if (local.type == NICE_CANDIDATE_TYPE_RELAYED || remote.type == NICE_CANDIDATE_TYPE_RELAYED)
    return TIcePath::Relayed;
  if (local.type == NICE_CANDIDATE_TYPE_HOST && remote.type == NICE_CANDIDATE_TYPE_HOST)
    return TIcePath::Direct;
  return TIcePath::ThroughNat;
}

std::string CandidateText(const NiceCandidate& candidate) {
  std::array<char, NICE_ADDRESS_STRING_LEN> address{};
  nice_address_to_string(&candidate.addr, address.data());
  static constexpr std::array<const char*, 4> kTypes = {"host", "srflx", "prflx", "relay"};
  const auto type = static_cast<std::size_t>(candidate.type);
  return std::string(address.data()) + ":" + std::to_string(nice_address_get_port(&candidate.addr)) + " " +
         (type < kTypes.size() ? kTypes[type] : "?");
}

}  // namespace

std::optional<TIceServer> ParseIceServer(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  TIceServer server;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    server.host = std::string(text.substr(1, close - 1));
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(':')) return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
    if (!IsNumericIPv6(server.host)) return std::nullopt;
  } else {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
      // A bare IPv6 address: no port.
      if (!IsNumericIPv6(text)) return std::nullopt;
      server.host = std::string(text);
      return server;
    }
    server.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = text.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    // A host name or an IPv4 address: letters, digits, dots and hyphens.
    if (server.host.empty() || server.host.size() > 253 ||
        server.host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string::npos)
      return std::nullopt;
  }
  if (!port.empty()) {
    const std::optional<std::uint64_t> number = ParseDecimal(port, 65535);
    if (!number || *number == 0) return std::nullopt;
    server.port = static_cast<std::uint16_t>(*number);
  }
  return server;
}

std::string IceServerText(const TIceServer& server) {
  const bool v6 = server.host.find(':') != std::string::npos;
  return (v6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

std::vector<TIceServer> ParseIceServerList(std::string_view text) {
  std::vector<TIceServer> servers;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(" ,;\t\n");
    const std::string_view item = text.substr(0, end);
    if (const std::optional<TIceServer> server = ParseIceServer(item); server && !item.empty())
      servers.push_back(*server);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return servers;
}

// Everything of the agent lives in its thread; the public side only reads
// and writes the shared part under the mutex and posts work to the thread's
// main context.
class TIceLink::TAgent {
 public:
  TAgent(TIceRole role, TIceSettings settings) : role_(role), settings_(std::move(settings)) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // The thread is born in the caller's network namespace, and so are the
    // agent's sockets: they are made in it.
    thread_ = std::thread([this] { Run(); });
  }

  ~TAgent() {
    // A look-up or probe still under way gives up at once.
    stopping_.store(true);
    Post(&TAgent::QuitLoop);
    if (thread_.joinable()) thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    if (outerFd_ >= 0) close(outerFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  int WakeHandle() const { return wakeFd_; }

  TIceStatus Status() {
    std::uint64_t count = 0;
    if (wakeFd_ >= 0) (void)!read(wakeFd_, &count, sizeof count);
    const std::lock_guard lock(mutex_);
    return status_;
  }

  TOfferRefusal TakeRemoteCode(std::string_view code, std::int64_t now) {
    const TIceRole from = role_ == TIceRole::Host ? TIceRole::Joiner : TIceRole::Host;
    TOfferRead read = ReadOfferCode(code, from, now, kCodeLifetimeSeconds);
    if (read.refusal != TOfferRefusal::None) return read.refusal;
    {
      const std::lock_guard lock(mutex_);
      if (remote_ || remoteTaken_) return TOfferRefusal::None;
      remote_ = std::move(read.offer);
    }
    Post(&TAgent::ApplyRemoteLater);
    return TOfferRefusal::None;
  }

  int TakeStream() {
    const std::lock_guard lock(mutex_);
    const int fd = outerFd_;
    outerFd_ = -1;
    return fd;
  }

 private:
  // Runs `work` in the agent's thread. (g_main_context_invoke would run it
  // in the caller's thread while the agent's thread is not in its loop.)
  void Post(GSourceFunc work) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, work, this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  // ---- The agent's thread ----

  void Run() {
    g_main_context_push_thread_default(context_);
    if (Start()) g_main_loop_run(loop_);
    Stop();
    g_main_context_pop_thread_default(context_);
  }

  bool Start() {
    const bool symmetric = ProbeNat();
    Publish([&](TIceStatus& status) { status.symmetricHere = symmetric; });
    agent_ = nice_agent_new_reliable(context_, NICE_COMPATIBILITY_RFC5245);
    if (agent_ == nullptr) return Fail(TIceFailure::NoCandidates), false;
    // No ICE-TCP: this libnice's reliable agents may send without their
    // pseudo-TCP over it. No UPnP either: the agent must not ask the
    // router for anything on its own.
    g_object_set(agent_, "ice-tcp", FALSE, "ice-udp", TRUE, "upnp", FALSE, "controlling-mode",
                 role_ == TIceRole::Host ? TRUE : FALSE, nullptr);
    for (const TIceServer& server : settings_.stunServers) {
      const std::string address = NumericAddress(server, settings_.resolveTimeoutMs, stopping_);
      if (address.empty()) continue;
      g_object_set(agent_, "stun-server", address.c_str(), "stun-server-port", guint{server.port}, nullptr);
      keepAliveTargets_.emplace_back(address, server.port);
      break;
    }
    for (const std::string& local : settings_.localAddresses) {
      NiceAddress address;
      nice_address_init(&address);
      if (nice_address_set_from_string(&address, local.c_str()))
        nice_agent_add_local_address(agent_, &address);
    }
    g_signal_connect(agent_, "candidate-gathering-done", G_CALLBACK(&TAgent::OnGatheringDone), this);
    g_signal_connect(agent_, "component-state-changed", G_CALLBACK(&TAgent::OnStateChanged), this);
    g_signal_connect(agent_, "new-selected-pair-full", G_CALLBACK(&TAgent::OnSelectedPair), this);
    g_signal_connect(agent_, "reliable-transport-writable", G_CALLBACK(&TAgent::OnWritable), this);
    stream_ = nice_agent_add_stream(agent_, 1);
    if (stream_ == 0) return Fail(TIceFailure::NoCandidates), false;
    if (settings_.turn) {
      const std::string address =
          NumericAddress(settings_.turn->server, settings_.resolveTimeoutMs, stopping_);
      if (!address.empty()) {
        nice_agent_set_relay_info(agent_, stream_, 1, address.c_str(), settings_.turn->server.port,
                                  settings_.turn->user.c_str(), settings_.turn->password.c_str(),
                                  NICE_RELAY_TYPE_TURN_UDP);
        keepAliveTargets_.emplace_back(address, settings_.turn->server.port);
      }
    }
    nice_agent_attach_recv(agent_, stream_, 1, context_, &TAgent::OnReceived, this);
    if (!nice_agent_gather_candidates(agent_, stream_)) return Fail(TIceFailure::NoCandidates), false;
    return true;
  }

  // Whether this side's NAT gives each destination a port of its own: the
  // first two STUN servers see one local port from two different public
  // ports.
  bool ProbeNat() {
    std::vector<std::pair<std::string, std::uint16_t>> servers;
    for (const TIceServer& server : settings_.stunServers) {
      if (servers.size() == 2) break;
      std::string address = NumericAddress(server, settings_.resolveTimeoutMs, stopping_);
      if (!address.empty()) servers.emplace_back(std::move(address), server.port);
    }
    if (servers.size() < 2 || servers[0] == servers[1]) return false;
    return ProbeMappingDependsOnDestination(servers[0], servers[1], stopping_);
  }

  void Stop() {
    CloseInner();
    if (agent_ != nullptr) {
      // A relay on a TURN server is given back, briefly waited for.
      bool closed = false;
      nice_agent_close_async(
          agent_, [](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; }, &closed);
      const auto until = std::chrono::steady_clock::now() + kCloseWait;
      while (!closed && std::chrono::steady_clock::now() < until) g_main_context_iteration(context_, FALSE);
      g_object_unref(agent_);
      agent_ = nullptr;
    }
    // Whatever the context still holds for this object goes now.
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  static gboolean QuitLoop(gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    // What the connection wrote last (its goodbye) is handed on first.
    if (agent.innerFd_ >= 0 && !agent.failed_) agent.PumpOutgoing();
    g_main_loop_quit(agent.loop_);
    return G_SOURCE_REMOVE;
  }

  static gboolean ApplyRemoteLater(gpointer self) {
    static_cast<TAgent*>(self)->ApplyRemote();
    return G_SOURCE_REMOVE;
  }

  void ApplyRemote() {
    if (!gathered_ || failed_ || agent_ == nullptr) return;
    std::optional<TIceOffer> remote;
    bool symmetricHere = false;
    {
      const std::lock_guard lock(mutex_);
      if (!remote_ || remoteTaken_) return;
      remote = std::move(remote_);
      remote_.reset();
      remoteTaken_ = true;
      symmetricHere = status_.symmetricHere;
    }
    const bool remoteRelay = std::any_of(remote->candidates.begin(), remote->candidates.end(),
                                         [](const auto& c) { return c.type == TIceCandidateType::Relay; });
    if (symmetricHere && remote->symmetricNat && !settings_.turn && !remoteRelay)
      return Fail(TIceFailure::BothSymmetric);
    const std::string sdp = OfferSdp(*remote);
    if (nice_agent_parse_remote_sdp(agent_, sdp.c_str()) <= 0) return Fail(TIceFailure::NoPath);
    for (const TIceCandidate& candidate : remote->candidates)
      if (candidate.transport == TIceTransport::Udp)
        keepAliveTargets_.emplace_back(IpAddressText(candidate.address), candidate.port);
    if (role_ == TIceRole::Joiner) After(settings_.joinerPatienceMs, &TAgent::OnPatienceOver);
    Publish([](TIceStatus& status) {
      if (status.phase != TIcePhase::Connected) status.phase = TIcePhase::Checking;
    });
  }

  static void OnGatheringDone(NiceAgent*, guint, gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    gchar* sdp = nice_agent_generate_local_sdp(agent.agent_);
    const std::string trimmed = TrimmedSdp(sdp == nullptr ? "" : sdp);
    g_free(sdp);
    TOfferRead read = ReadOfferSdp(trimmed, agent.role_, static_cast<std::int64_t>(std::time(nullptr)));
    if (read.refusal != TOfferRefusal::None) return agent.Fail(TIceFailure::NoCandidates);
    bool symmetric = false;
    {
      const std::lock_guard lock(agent.mutex_);
      symmetric = agent.status_.symmetricHere;
    }
    read.offer.symmetricNat = symmetric;
    const std::string code = OfferCode(read.offer);
    if (code.empty()) return agent.Fail(TIceFailure::NoCandidates);
    agent.gathered_ = true;
    agent.After(agent.settings_.keepAliveMs, &TAgent::OnKeepAlive);
    agent.Publish([&](TIceStatus& status) {
      status.localCode = code;
      status.phase = TIcePhase::Waiting;
    });
    agent.ApplyRemote();
  }

  static void OnStateChanged(NiceAgent*, guint, guint, guint state, gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    // Connected: a pair answers, and the stream can start (the agent may
    // still switch to a better pair, under the stream). Ready comes once
    // the last checks are done, which can take seconds more.
    if ((state == NICE_COMPONENT_STATE_CONNECTED || state == NICE_COMPONENT_STATE_READY) &&
        agent.innerFd_ < 0 && !agent.failed_) {
      agent.OpenStream();
    } else if (state == NICE_COMPONENT_STATE_FAILED) {
      // The joiner's own checks end long before its player's answer can
      // have reached the host: it waits for the host's checks.
      if (agent.innerFd_ >= 0)
        agent.Fail(TIceFailure::Lost);
      else if (agent.role_ == TIceRole::Host)
        agent.Fail(TIceFailure::NoPath);
      else if (!agent.failed_)
        agent.Publish([](TIceStatus& status) { status.waitingForHost = true; });
    }
  }

  // Runs `work` in `milliseconds` (and again for as long as it returns
  // G_SOURCE_CONTINUE), on the agent's context.
  void After(int milliseconds, GSourceFunc work) {
    GSource* source = g_timeout_source_new(static_cast<guint>(std::max(milliseconds, 1)));
    g_source_set_callback(source, work, this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  static gboolean OnPatienceOver(gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    if (agent.innerFd_ < 0) agent.Fail(TIceFailure::NoPath);
    return G_SOURCE_REMOVE;
  }

  // A STUN Binding indication (no answer is due) from each of the agent's
  // sockets to each server and remote candidate, until a path stands.
  static gboolean OnKeepAlive(gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    if (agent.failed_ || agent.innerFd_ >= 0 || agent.agent_ == nullptr) return G_SOURCE_REMOVE;
    TStunTransaction transaction{};
    for (std::size_t i = 0; i < transaction.size(); ++i)
      transaction[i] = static_cast<std::uint8_t>(g_random_int());
    const std::string indication = StunBindingIndication(transaction);
    GPtrArray* sockets = nice_agent_get_sockets(agent.agent_, agent.stream_, 1);
    for (guint i = 0; sockets != nullptr && i < sockets->len; ++i) {
      auto* socket = static_cast<GSocket*>(g_ptr_array_index(sockets, i));
      if (g_socket_get_protocol(socket) != G_SOCKET_PROTOCOL_UDP) continue;
      for (const auto& [address, port] : agent.keepAliveTargets_) {
        GSocketAddress* to = g_inet_socket_address_new_from_string(address.c_str(), port);
        if (to == nullptr) continue;
        if (g_socket_address_get_family(to) == g_socket_get_family(socket))
          g_socket_send_to(socket, to, indication.data(), indication.size(), nullptr, nullptr);
        g_object_unref(to);
      }
    }
    if (sockets != nullptr) g_ptr_array_unref(sockets);
    return G_SOURCE_CONTINUE;
  }

  static void OnSelectedPair(NiceAgent*, guint, guint, NiceCandidate* local, NiceCandidate* remote,
                             gpointer self) {
    if (local == nullptr || remote == nullptr) return;
    const TIcePath path = PathOf(*local, *remote);
    std::string text = CandidateText(*local) + " -> " + CandidateText(*remote);
    static_cast<TAgent*>(self)->Publish([&](TIceStatus& status) {
      status.path = path;
      status.pathText = std::move(text);
    });
  }

  static void OnWritable(NiceAgent*, guint, guint, gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    agent.SendOutgoing();
    agent.Watch();
  }

  static void OnReceived(NiceAgent*, guint, guint, guint length, gchar* bytes, gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    if (agent.failed_) return;
    if (length == 0) return agent.Fail(TIceFailure::Lost);  // the peer's end of the stream
    agent.inbound_.append(bytes, length);
    if (agent.inbound_.size() > kMaxInbound) return agent.Fail(TIceFailure::Lost);
    agent.PumpIncoming();
  }

  static gboolean OnInner(gint, GIOCondition condition, gpointer self) {
    auto& agent = *static_cast<TAgent*>(self);
    if ((condition & G_IO_OUT) != 0) agent.PumpIncoming();
    if ((condition & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0 && agent.innerFd_ >= 0) agent.PumpOutgoing();
    // The source is made anew by Watch() whenever what it waits for changes.
    return G_SOURCE_CONTINUE;
  }

  // The path stands: the socket pair, the connection's end published.
  void OpenStream() {
    std::array<int, 2> pair{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair.data()) != 0)
      return Fail(TIceFailure::Lost);
    innerFd_ = pair[0];
    PumpIncoming();
    Watch();
    const std::lock_guard lock(mutex_);
    outerFd_ = pair[1];
    status_.phase = TIcePhase::Connected;
    status_.waitingForHost = false;
    Signal();
  }

  // From the connection to the agent: as much as the agent's window takes.
  void PumpOutgoing() {
    while (innerFd_ >= 0 && outgoing_.empty() && !innerEnded_) {
      std::string chunk(kReadChunk, '\0');
      const ssize_t got = read(innerFd_, chunk.data(), chunk.size());
      if (got > 0) {
        chunk.resize(static_cast<std::size_t>(got));
        outgoing_ = std::move(chunk);
        SendOutgoing();
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        innerEnded_ = true;  // the connection closed its end
      } else if (errno != EINTR) {
        break;
      }
    }
    Watch();
  }

  void SendOutgoing() {
    while (!outgoing_.empty() && agent_ != nullptr) {
      const gint sent =
          nice_agent_send(agent_, stream_, 1, static_cast<guint>(outgoing_.size()), outgoing_.data());
      if (sent <= 0) return;  // the window is full: "writable" comes later
      outgoing_.erase(0, static_cast<std::size_t>(sent));
    }
  }

  // From the agent to the connection: as much as the pair takes.
  void PumpIncoming() {
    while (innerFd_ >= 0 && !inbound_.empty()) {
      const ssize_t put = send(innerFd_, inbound_.data(), inbound_.size(), MSG_NOSIGNAL);
      if (put > 0) {
        inbound_.erase(0, static_cast<std::size_t>(put));
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        innerEnded_ = true;
        inbound_.clear();
      }
    }
    if (failed_ && inbound_.empty()) CloseInner();
    Watch();
  }

  // Waits on the pair for what the bridge needs now: bytes from the
  // connection while the agent takes more, room while bytes wait for it.
  void Watch() {
    if (innerFd_ < 0) return;
    const bool wantIn = outgoing_.empty() && !innerEnded_ && !failed_;
    const bool wantOut = !inbound_.empty();
    const int wanted = (wantIn ? G_IO_IN : 0) | (wantOut ? G_IO_OUT : 0);
    if (wanted == watching_) return;
    DropWatch();
    watching_ = wanted;
    if (wanted == 0) return;
    innerSource_ = g_unix_fd_source_new(innerFd_, static_cast<GIOCondition>(wanted));
    g_source_set_callback(innerSource_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&OnInner)),
                          this, nullptr);
    g_source_attach(innerSource_, context_);
  }

  void DropWatch() {
    if (innerSource_ == nullptr) return;
    g_source_destroy(innerSource_);
    g_source_unref(innerSource_);
    innerSource_ = nullptr;
    watching_ = 0;
  }

  void CloseInner() {
    DropWatch();
    if (innerFd_ >= 0) close(innerFd_);
    innerFd_ = -1;
  }

  void Fail(TIceFailure failure) {
    if (failed_) return;
    failed_ = true;
    // What arrived before the end still reaches the connection; then it
    // sees its peer gone.
    if (innerFd_ >= 0) {
      shutdown(innerFd_, SHUT_RD);
      PumpIncoming();
      if (inbound_.empty()) CloseInner();
    }
    Publish([&](TIceStatus& status) {
      status.phase = TIcePhase::Failed;
      status.failure = failure;
    });
  }

  template <typename Change>
  void Publish(Change change) {
    const std::lock_guard lock(mutex_);
    change(status_);
    Signal();
  }

  void Signal() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
  }

  const TIceRole role_;
  const TIceSettings settings_;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;

  // Shared with the public side, under the mutex.
  std::mutex mutex_;
  TIceStatus status_;
  std::optional<TIceOffer> remote_;
  bool remoteTaken_ = false;
  int outerFd_ = -1;

  // The agent's thread only.
  NiceAgent* agent_ = nullptr;
  guint stream_ = 0;
  bool gathered_ = false;
  bool failed_ = false;
  // Where the keep-alives go: the servers, then the remote candidates.
  std::vector<std::pair<std::string, std::uint16_t>> keepAliveTargets_;
  int innerFd_ = -1;
  bool innerEnded_ = false;
  GSource* innerSource_ = nullptr;
  int watching_ = 0;
  std::string outgoing_;  // read from the connection, not taken by the agent yet
  std::string inbound_;   // from the agent, not taken by the connection yet
};

TIceLink::TIceLink(TIceRole role, TIceSettings settings)
    : role_(role), agent_(std::make_unique<TAgent>(role, std::move(settings))) {}

TIceLink::~TIceLink() = default;

int TIceLink::WakeHandle() const { return agent_->WakeHandle(); }

TIceStatus TIceLink::Status() { return agent_->Status(); }

TOfferRefusal TIceLink::TakeRemoteCode(std::string_view code, std::int64_t now) {
  return agent_->TakeRemoteCode(code, now);
}

int TIceLink::TakeStream() { return agent_->TakeStream(); }
