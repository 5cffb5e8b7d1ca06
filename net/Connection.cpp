#include "net/Connection.h"

#include "core/SettingsFile.h"
#include "core/Utf8.h"
#include "net/PortAndAddress.h"

#include <botan/mem_ops.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <utility>

namespace {

TRole RoleFromText(std::string_view text) {
  if (text == kRoleServer) return TRole::Server;
  if (text == kRoleClient) return TRole::Client;
  return TRole::None;
}

}  // namespace

TConnection::TConnection(bool createSuspended, std::string_view roleText, std::string nickText,
                         std::string portText, std::string ipText)
    : port(std::move(portText)),
      ip(std::move(ipText)),
      role(RoleFromText(roleText)),
      connected(false),
      nick(std::move(nickText)) {
  if (role.load() == TRole::Server) MakeServerKey(true);
  splitter_ = std::make_unique<TMessageSplitter>(wrappedKey);
  if (!createSuspended) Start();
}

void TConnection::MakeServerKey(bool offerUpgrade) {
  // A key that offers the upgrade tells a joiner of ours to wait for our
  // answer however slow the path; a server without the upgrade must not
  // make it wait.
  std::string key = offerUpgrade ? MakeUpgradeOfferingKey() : MakeConnectionKey();
  wrappedKey = WrapConnectionKey(key);
  Botan::secure_scrub_memory(key.data(), key.size());
}

TConnection::~TConnection() {
  Terminate();
  JoinWorker();
  // The stream's carrier ends after the stream: it hands on what was
  // written last.
  socket.Close();
  acceptedSocket.Close();
  if (givenStream_ >= 0) close(givenStream_);
  carrier_.reset();
}

void TConnection::UseStream(int handle, std::shared_ptr<void> carrier) {
  if (givenStream_ >= 0) close(givenStream_);
  givenStream_ = handle;
  overGivenStream_ = true;
  carrier_ = std::move(carrier);
}

void TConnection::Start() {
  if (worker_.joinable() || Terminated()) return;
  if (role.load() == TRole::Server && !secureUpgrade.load(std::memory_order_acquire)) {
    MakeServerKey(false);
    splitter_ = std::make_unique<TMessageSplitter>(wrappedKey);
  }
  if (!identity) identity = TIdentityKey::Generate();
  started_ = true;
  finished_.store(false, std::memory_order_release);
  worker_ = std::thread([this] {
    Execute();
    finished_.store(true, std::memory_order_release);
  });
}

void TConnection::Terminate() {
  terminated_.store(true, std::memory_order_release);
  socket.Cancel();
}

void TConnection::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TConnection::Execute() {
  switch (role.load(std::memory_order_acquire)) {
    case TRole::Server:
      ExecuteServer();
      break;
    case TRole::Client:
      ExecuteClient();
      break;
    case TRole::None:
      break;
  }
}

void TConnection::Fail() {
  listening.store(false, std::memory_order_release);
  socket.Close();
  acceptedSocket.Close();
  role.store(TRole::None, std::memory_order_release);
}

// A connector the server waits on for its nick.
struct TConnection::TConnector {
  std::unique_ptr<TSocket> socket;
  std::string address;  // where it connects from
  std::unique_ptr<TMessageSplitter> splitter;
  Clock::time_point deadline;
  bool ended = false;
  // The server's half of the upgrade, until it has settled.
  std::unique_ptr<TLinkNegotiation> negotiation;
  // An upgraded connector: its records, the nick among them.
  std::unique_ptr<TSecureSession> session;
  // Why it went without a nick, once that is known.
  std::string dropReason;
};

void TConnection::NoteDroppedConnector(const TConnector& connector, std::string_view why) {
  const std::lock_guard lock(droppedMutex_);
  // Bounded: a flood of connectors costs a counter, not memory.
  if (dropped_.size() < kMaxDroppedNotes)
    dropped_.push_back(connector.address + ": " + std::string(why));
  else
    ++droppedUnlisted_;
}

std::vector<std::string> TConnection::TakeDroppedConnectors() {
  const std::lock_guard lock(droppedMutex_);
  std::vector<std::string> out = std::exchange(dropped_, {});
  if (droppedUnlisted_ > 0) out.push_back(std::to_string(std::exchange(droppedUnlisted_, 0)) + " more");
  return out;
}

void TConnection::SetLinkOptions(TSocket& data) const {
  // Small messages go out at once; a link that went silently dead (a lost
  // network, a sleeping computer) shows as an error of the socket. A system
  // without one of these options still plays.
  data.SetNoDelay(true);
  data.SetKeepAlive(times.keepAliveIdleS, times.keepAliveIntervalS, times.keepAliveCount);
  data.SetUserTimeout(times.userTimeoutMs);
  data.SetLinger(false, 0);
  // What the system holds for a peer that does not read stays small, so
  // that such a peer shows as a stalled queue soon, not after megabytes.
  data.SetSendBuffer(kSystemSendBuffer);
  data.ClearError();
}

bool TConnection::ReadConnector(TConnector& connector, Clock::time_point now) {
  TSocket& data = *connector.socket;
  std::string bytes;
  bool ended = false;
  if (!connector.ended && data.CanRead(0)) {
    bytes = data.ReadWaiting(kReadLimit);
    ended = data.LastError() != 0;
    connector.ended = ended;
    if (ended) connector.dropReason = "closed before its nick";
  }
  if (connector.negotiation) {
    TLinkNegotiation& negotiation = *connector.negotiation;
    negotiation.Feed(bytes, now);
    if (ended) negotiation.EndOfStream();
    bytes.clear();
    // The answer (96 bytes) always fits the buffer of a connection that
    // has taken only the key; if it does not go out whole, nobody reads.
    for (const std::string& message : negotiation.TakeOutgoing()) {
      if (data.SendSome(message) != message.size()) {
        connector.ended = true;
        connector.dropReason = "took no answer";
      }
    }
    switch (negotiation.State()) {
      case TNegotiationState::Waiting:
        return false;
      case TNegotiationState::Secure:
        connector.session = negotiation.TakeSession();
        break;
      case TNegotiationState::EnvelopeOnly:
        bytes = negotiation.TakeEnvelopeBytes();
        break;
      case TNegotiationState::Failed:
        // The upgrade spoken wrongly, or changed on the way: no player comes
        // of it. Dropped like any connector without a nick.
        connector.ended = true;
        connector.dropReason = "upgrade failed: " + std::string(negotiation.FailureReason());
        return false;
    }
    connector.negotiation.reset();
  }
  if (connector.session) {
    TSecureSession& session = *connector.session;
    session.Feed(bytes);
    if (ended) session.EndOfStream();
    TOpenedRecords opened = session.Take();
    for (auto message = opened.messages.begin(); message != opened.messages.end(); ++message) {
      // As in the envelope: the nick first, anything before it dropped.
      if (ClassifyMessage(StripTypingNotices(*message).text, true).kind != TMessageKind::Nick) continue;
      earlyPlain_.assign(std::make_move_iterator(message), std::make_move_iterator(opened.messages.end()));
      BecomeSecure(std::move(connector.session), now);
      return true;
    }
    // A record that does not open before the nick, or an identity that does
    // not check: dropped, the server goes on waiting for a player.
    if (opened.error != TRecordError::None) {
      connector.ended = true;
      connector.dropReason = opened.error == TRecordError::Truncated
                                 ? "closed before its nick"
                                 : "a record or its identity did not check";
    }
    return false;
  }
  connector.splitter->Feed(bytes, now);
  if (connector.ended) connector.splitter->EndOfStream();
  std::vector<std::string> chunks = connector.splitter->Take(now);
  for (auto chunk = chunks.begin(); chunk != chunks.end(); ++chunk) {
    // A client built like us sends its nick first; anything before it
    // (typing notices, noise) is dropped.
    const TChunkOutcome outcome = InterpretChunk(*chunk, wrappedKey, false, true);
    if (outcome.message.kind != TMessageKind::Nick) continue;
    earlyChunks_.assign(std::make_move_iterator(chunk), std::make_move_iterator(chunks.end()));
    protection_ = TLinkProtection::NotProtected;
    return true;
  }
  return false;
}

void TConnection::MakeRoomForConnector(std::vector<TConnector>& waiting, const std::string& address) {
  const auto pushOut = [&](std::vector<TConnector>::iterator connector) {
    NoteDroppedConnector(*connector, "pushed out by a newer connector");
    waiting.erase(connector);
  };
  // Nobody holds the port by connecting and saying nothing: a newcomer
  // pushes out the oldest connector of its own address once that address
  // has its few places, and the oldest of all when every place is taken.
  // A crowd from one address can so never keep a player from another out,
  // and a player who tries again gets in past his own stale attempts.
  const auto fromAddress = [&](const TConnector& c) { return c.address == address; };
  if (static_cast<std::size_t>(std::count_if(waiting.begin(), waiting.end(), fromAddress)) >=
      kMaxWaitingPerAddress) {
    pushOut(std::find_if(waiting.begin(), waiting.end(), fromAddress));
  } else if (waiting.size() >= kMaxWaitingConnectors) {
    pushOut(waiting.begin());
  }
}

void TConnection::ExecuteServer() {
  // Over a given stream there is nothing to listen on: the one connector is
  // there from the start, and once it is dropped nobody else comes.
  const bool overStream = givenStream_ >= 0;
  if (!overStream) {
    const std::optional<std::uint16_t> number = ParsePort(port);
    if (!number) return Fail();
    // The port is taken over from connections in TIME_WAIT, but binding still
    // fails while another socket listens on it. No linger: the accepted
    // sockets would inherit it, and a close would then wait.
    if (!CreateListener() || !socket.SetReuseAddress(true) || !socket.BindAddress(listenAddress_, *number) ||
        !socket.Listen(static_cast<int>(kMaxWaitingConnectors)))
      return Fail();
    listening.store(true, std::memory_order_release);
  }

  std::vector<TConnector> waiting;
  const auto closeListener = [&] {
    listening.store(false, std::memory_order_release);
    socket.Close();
  };
  const auto admit = [&](std::unique_ptr<TSocket> connection, Clock::time_point now) {
    SetLinkOptions(*connection);
    // The wrapped key is the first thing a client receives; 88 bytes
    // always fit a new connection's buffer.
    const std::size_t sent = connection->SendSome(wrappedKey);
    if (sent != wrappedKey.size()) return;
    std::string address = connection->PeerAddress();
    MakeRoomForConnector(waiting, address);
    TConnector& connector = waiting.emplace_back();
    connector.address = std::move(address);
    connector.socket = std::move(connection);
    connector.splitter = std::make_unique<TMessageSplitter>(wrappedKey);
    // The client's announcement, its reveal and its nick all come
    // within the handshake time, which is far longer than the
    // client's wait for our answer.
    connector.deadline = now + std::chrono::milliseconds(times.handshakeMs);
    if (secureUpgrade.load(std::memory_order_acquire))
      connector.negotiation = std::make_unique<TLinkNegotiation>(
          TLinkRole::Host, wrappedKey, now, TLinkNegotiation::kDefaultAnswerWait, identity);
  };
  if (overStream) {
    auto given = std::make_unique<TSocket>();
    given->Adopt(givenStream_);
    givenStream_ = -1;
    admit(std::move(given), Clock::now());
    if (waiting.empty()) return Fail();
  }
  for (;;) {
    if (Terminated()) {
      closeListener();  // called off: no client gets in any more
      return;
    }
    auto now = Clock::now();
    // Wait for a connector, bytes from a waiting one, its deadline, the
    // end of a message's read window, or the stop request.
    std::vector<pollfd> fds;
    fds.push_back({socket.WakeHandle(), POLLIN, 0});
    // The port is always served: a newcomer takes the place of a waiting
    // connector when all are taken (see below).
    fds.push_back({overStream ? -1 : socket.Handle(), POLLIN, 0});
    Clock::time_point wake = Clock::time_point::max();
    for (const TConnector& connector : waiting) {
      fds.push_back({connector.ended ? -1 : connector.socket->Handle(), POLLIN, 0});
      wake = std::min(wake, connector.deadline);
      if (const auto due = connector.splitter->DueAt()) wake = std::min(wake, *due);
    }
    int timeout = -1;
    if (wake != Clock::time_point::max())
      timeout = static_cast<int>(
          std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count(), 0, 60000));
    // Without a wake handle the stop request is looked at every 100 ms.
    if (socket.WakeHandle() < 0 && (timeout < 0 || timeout > 100)) timeout = 100;
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return Fail();
    if (Terminated()) continue;
    now = Clock::now();

    if (fds[1].revents != 0) {
      auto connection = std::make_unique<TSocket>();
      if (socket.Accept(*connection, 0)) {
        admit(std::move(connection), now);
      } else if (!Terminated() && socket.LastError() != ETIMEDOUT) {
        return Fail();
      }
    }

    for (auto connector = waiting.begin(); connector != waiting.end();) {
      if (ReadConnector(*connector, now)) {
        // This is the player. The others go, and so does the listening
        // socket: a later client is refused.
        closeListener();
        acceptedSocket.Adopt(connector->socket->Release());
        splitter_ = std::move(connector->splitter);
        waiting.clear();
        connectedAt_ = now;
        connected.store(true, std::memory_order_release);
        return;
      }
      // Left before its nick, or silent too long: dropped, without a word.
      if (connector->ended || now >= connector->deadline) {
        NoteDroppedConnector(*connector, connector->ended && !connector->dropReason.empty()
                                             ? connector->dropReason
                                             : "said no nick within the handshake time");
        connector = waiting.erase(connector);
      } else {
        ++connector;
      }
    }
    if (overStream && waiting.empty()) return Fail();
  }
}

void TConnection::ExecuteClient() {
  bool ok = false;
  if (givenStream_ >= 0) {
    socket.Adopt(givenStream_);
    givenStream_ = -1;
    ok = true;
  } else {
    const std::optional<std::uint16_t> number = ParsePort(port);
    if (!number) return Fail();
    ok = ConnectToServer(*number);
  }
  if (ok) SetLinkOptions(socket);
  if (Terminated()) {
    socket.Close();  // called off, whether or not the connect got through
    return;
  }
  if (!ok) return Fail();
  connectedAt_ = Clock::now();
  connected.store(true, std::memory_order_release);
}

bool TConnection::CreateListener() {
  listenAddress_ = ip;
  if (!IsNumericIPv6(ip)) return socket.Create();
  // On "::" one socket takes both families: IPv4 clients arrive as
  // IPv4-mapped addresses. A system without IPv6 listens on IPv4 alone.
  if (socket.CreateFamily(AF_INET6, true)) return true;
  if (socket.LastError() != EAFNOSUPPORT || ip != "::") return false;
  listenAddress_ = "0.0.0.0";
  return socket.Create();
}

bool TConnection::ConnectToServer(std::uint16_t number) {
  if (IsNumericIPv4(ip)) return socket.Create() && socket.Connect(ip, number, connectTimeoutMs);
  // An IPv6 address or a host name: each address the name has, in the
  // system's order, until one answers, all within the connect's time.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(connectTimeoutMs);
  const TResolveResult found = ResolveHost(ip, number, resolveTimeoutMs, terminated_);
  if (found.addresses.empty()) {
    nameNotFound = !Terminated();
    return false;
  }
  for (const sockaddr_storage& address : found.addresses) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || Terminated()) return false;
    if (socket.CreateFamily(address.ss_family, false) &&
        socket.ConnectAddress(address, static_cast<int>(left)))
      return true;
  }
  return false;
}

TSocket* TConnection::DataSocket() {
  if (!connected.load(std::memory_order_acquire)) return nullptr;
  switch (role.load(std::memory_order_acquire)) {
    case TRole::Server:
      return &acceptedSocket;
    case TRole::Client:
      return &socket;
    case TRole::None:
      break;
  }
  return nullptr;
}

std::string_view TConnection::RoleText() const {
  switch (role.load(std::memory_order_acquire)) {
    case TRole::Server:
      return kRoleServer;
    case TRole::Client:
      return kRoleClient;
    case TRole::None:
      break;
  }
  return {};
}

bool TConnection::SendMessage(std::string_view tag, std::string_view payload) {
  TSocket* data = DataSocket();
  if (data == nullptr) return false;
  // A client before the key: what the player said goes out with it. While
  // it waits for the answer to its announcement, everything waits: a server
  // of the envelope alone has to read the announcement on its own.
  const bool beforeKey = wrappedKey.empty();
  if (beforeKey || negotiation_) {
    if (beforeKey && tag != kChatTag && tag != kGameTag) return false;
    if (heldBeforeKey_.size() >= kMaxHeldMessages) return false;
    heldBeforeKey_.emplace_back(tag, payload);
    return true;
  }
  if (queueOverflow_ || tampered_) return false;
  if (session_ && tag.size() + payload.size() > kRecordMaxMessage) return false;
  Enqueue(Pack(tag, payload));
  return !queueOverflow_;
}

std::string TConnection::Pack(std::string_view tag, std::string_view payload) {
  if (!session_) return EncodeMessage(wrappedKey, tag, payload);
  std::string plain;
  plain.reserve(tag.size() + payload.size());
  plain.append(tag).append(payload);
  liveness_.lastSent = Clock::now();
  return session_->SealMessage(plain);
}

void TConnection::Enqueue(std::string bytes) {
  if (queuedBytes_ + bytes.size() > kQueueLimit) {
    queueOverflow_ = true;
    return;
  }
  if (queue_.empty()) lastTaken_ = Clock::now();
  queuedBytes_ += bytes.size();
  queue_.push_back(std::move(bytes));
  Flush();
}

void TConnection::Flush() {
  TSocket* data = DataSocket();
  if (data == nullptr || data->LastError() != 0) return;
  while (!queue_.empty()) {
    const std::string_view rest = std::string_view(queue_.front()).substr(frontTaken_);
    const std::size_t taken = data->SendSome(rest);
    if (taken > 0) lastTaken_ = Clock::now();
    if (taken < rest.size()) {
      frontTaken_ += taken;
      return;  // the buffer is full, or the send failed (the poll reports it)
    }
    queuedBytes_ -= queue_.front().size();
    queue_.pop_front();
    frontTaken_ = 0;
  }
}

bool TConnection::WantsWrite() {
  const TSocket* data = DataSocket();
  return data != nullptr && data->LastError() == 0 && !queue_.empty();
}

void TConnection::SendNick() { SendMessage(kNickTag, nick); }

bool TConnection::SendChat(std::string_view text) { return SendMessage(kChatTag, text); }

bool TConnection::SendTyping() { return SendMessage(kTypingTag, {}); }

bool TConnection::SendGame(std::string_view payload) { return SendMessage(kGameTag, payload); }

bool TConnection::SendResume(std::string_view payload) {
  // A peer that speaks only the envelope must never see these; on a client
  // whose upgrade is still being negotiated the window has no reason to
  // send one yet.
  if (!session_) return false;
  return SendMessage(kResumeLinkTag, payload);
}

void TConnection::SetLiveness(int heartbeatMs, int silenceMs) {
  liveness_.heartbeatAfter = std::chrono::milliseconds(heartbeatMs);
  liveness_.lostAfter = std::chrono::milliseconds(silenceMs);
}

std::int64_t TConnection::MillisSinceHeard() const {
  // Readable after the link has ended: the moment it was last heard is
  // what a restored link goes back to.
  if (resumeSecret_.empty()) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - liveness_.lastReceived).count();
}

void TConnection::Disconnect(bool tell) {
  // A worker still waiting in accept or connect is called off first, so the
  // sockets are ours alone from here on.
  Terminate();
  JoinWorker();
  if (TSocket* data = DataSocket(); data != nullptr) {
    // "/odp/" goes behind what is queued; what the system does not take now
    // is given up. The close does not linger: the system delivers what it
    // took on its own.
    if (tell && !wrappedKey.empty() && !queueOverflow_ && !tampered_) Enqueue(Pack(kDisconnectTag, {}));
    // Unread bytes would turn our close into a reset, which can cost the
    // peer the "/odp/" just sent.
    data->ReadWaiting(kReadLimit);
  }
  socket.Close();
  acceptedSocket.Close();
  queue_.clear();
  queuedBytes_ = 0;
  frontTaken_ = 0;
  heldBeforeKey_.clear();
  earlyChunks_.clear();
  earlyPlain_.clear();
  negotiation_.reset();
  session_.reset();
  if (portMapper) portMapper->Unmap();
  connected.store(false, std::memory_order_release);
  role.store(TRole::None, std::memory_order_release);
}

bool TConnection::TakeTypingNotice() {
  const bool seen = typing;
  typing = false;
  return seen;
}

std::optional<TReceived> TConnection::HandleChunk(const std::string& chunk, bool last) {
  const bool isClient = role.load(std::memory_order_acquire) == TRole::Client;
  if (!isClient || !wrappedKey.empty()) return HandleMessage(DecodeMessage(wrappedKey, chunk));
  // A client's first chunk: the server's key.
  if (!IsWrappedConnectionKey(chunk)) {
    handshakeBroken_ = true;
    return std::nullopt;
  }
  wrappedKey = chunk;
  if (secureUpgrade.load(std::memory_order_acquire) && WrappedKeyOffersUpgrade(wrappedKey)) {
    // A server of ours says nothing after its key until it has heard us:
    // bytes behind a key that offers the upgrade were put there on the way.
    if (!last) {
      tampered_ = true;
      return std::nullopt;
    }
    StartNegotiation(Clock::now());
  } else {
    protection_ = TLinkProtection::NotProtected;
    AfterUpgrade();
  }
  return std::nullopt;
}

std::optional<TReceived> TConnection::HandleMessage(std::string_view plain) {
  const bool isClient = role.load(std::memory_order_acquire) == TRole::Client;
  const TStrippedText stripped = StripTypingNotices(plain);
  if (stripped.typingSeen) typing = true;
  if (session_ && stripped.text.starts_with(kResumeLinkTag))
    return TReceived{TMessageKind::Resume, stripped.text.substr(kResumeLinkTag.size())};
  const TClassifiedMessage message = ClassifyMessage(stripped.text, opponentNick.empty());
  switch (message.kind) {
    case TMessageKind::Chat:
      return TReceived{TMessageKind::Chat, message.text};
    case TMessageKind::Nick:
      // The peer's nick goes on the screen: one line, no control characters,
      // no longer than a nick we would send ourselves.
      opponentNick = CleanLineText(message.nick, kNickBytes);
      if (!isClient) SendNick();
      return TReceived{TMessageKind::Nick, opponentNick};
    case TMessageKind::Disconnect:
      Disconnect();
      return TReceived{TMessageKind::Disconnect, {}};
    case TMessageKind::Game:
      return TReceived{TMessageKind::Game, message.text.substr(kTagLength)};
    case TMessageKind::Resume:
    case TMessageKind::Ignored:
      break;
  }
  return std::nullopt;
}

void TConnection::StartNegotiation(Clock::time_point now) {
  negotiation_ = std::make_unique<TLinkNegotiation>(TLinkRole::Joiner, wrappedKey, now,
                                                    std::chrono::milliseconds(times.answerWaitMs), identity);
  // The announcement goes out alone: everything else is held until the
  // negotiation has settled.
  for (std::string& message : negotiation_->TakeOutgoing()) Enqueue(std::move(message));
}

void TConnection::AdvanceNegotiation(std::string& bytes, bool ended, Clock::time_point now) {
  TLinkNegotiation& negotiation = *negotiation_;
  negotiation.Feed(bytes, now);
  if (ended) negotiation.EndOfStream();
  bytes.clear();
  // The reveal, before any record.
  for (std::string& message : negotiation.TakeOutgoing()) Enqueue(std::move(message));
  switch (negotiation.State()) {
    case TNegotiationState::Waiting:
      return;
    case TNegotiationState::Secure:
      BecomeSecure(negotiation.TakeSession(), now);
      break;
    case TNegotiationState::EnvelopeOnly:
      // The server's key offered the upgrade, but no answer came in time:
      // a server of the envelope alone whose key looked like an offer by
      // chance, or someone on the way who stopped the answer.
      bytes = negotiation.TakeEnvelopeBytes();
      protection_ = TLinkProtection::NotProtected;
      offerUnanswered_ = true;
      break;
    case TNegotiationState::Failed:
      negotiation_.reset();
      tampered_ = true;
      return;
  }
  negotiation_.reset();
  AfterUpgrade();
}

void TConnection::NoteIdentity() {
  if (!session_ || !peerIdentity_.empty() || session_->PeerIdentity().empty()) return;
  peerIdentity_ = session_->PeerIdentity();
  secureLinkCode_ = session_->LinkCode();
}

void TConnection::BecomeSecure(std::unique_ptr<TSecureSession> session, Clock::time_point now) {
  session_ = std::move(session);
  NoteIdentity();
  const std::span<const std::uint8_t> secret = session_->ResumeSecret();
  resumeSecret_.assign(secret.begin(), secret.end());
  protection_ = TLinkProtection::Secure;
  liveness_.lastSent = now;
  liveness_.lastReceived = now;
  liveness_.heartbeatAfter = std::chrono::milliseconds(times.heartbeatMs);
  liveness_.lostAfter = std::chrono::milliseconds(times.silenceMs);
}

void TConnection::AfterUpgrade() {
  SendNick();
  for (const auto& [tag, payload] : std::exchange(heldBeforeKey_, {})) SendMessage(tag, payload);
}

std::vector<TReceived> TConnection::Receive() {
  std::vector<TReceived> messages;
  TSocket* data = DataSocket();
  if (data == nullptr) return messages;
  const auto now = Clock::now();
  std::string bytes;
  bool ended = false;
  if (data->CanRead(0)) {
    bytes = data->ReadWaiting(kReadLimit);
    ended = data->LastError() != 0;
    bytesReceived_ += bytes.size();
  }
  std::vector<std::string> chunks = std::exchange(earlyChunks_, {});
  std::vector<std::string> plain = std::exchange(earlyPlain_, {});
  if (negotiation_) AdvanceNegotiation(bytes, ended, now);
  if (session_) {
    session_->Feed(bytes);
    if (ended) session_->EndOfStream();
    TOpenedRecords opened = session_->Take();
    NoteIdentity();
    if (opened.AnyRecord()) liveness_.lastReceived = now;
    plain.insert(plain.end(), std::make_move_iterator(opened.messages.begin()),
                 std::make_move_iterator(opened.messages.end()));
    // The records before it are the peer's own and count; the one that did
    // not open and everything after it do not.
    if (opened.error == TRecordError::Tampered || opened.error == TRecordError::Malformed) tampered_ = true;
  } else if (!negotiation_) {
    splitter_->Feed(bytes, now);
    if (ended) splitter_->EndOfStream();
    for (std::string& chunk : splitter_->Take(now)) chunks.push_back(std::move(chunk));
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const bool last = i + 1 == chunks.size() && splitter_->Pending() == 0 && plain.empty();
    if (std::optional<TReceived> message = HandleChunk(chunks[i], last))
      messages.push_back(std::move(*message));
    // After "/odp/" or a bad key nothing more of this stream counts.
    if (DataSocket() == nullptr || handshakeBroken_) return messages;
  }
  for (const std::string& text : plain) {
    if (std::optional<TReceived> message = HandleMessage(text)) messages.push_back(std::move(*message));
    if (DataSocket() == nullptr) break;
  }
  return messages;
}

void TConnection::KeepAlive() {
  if (!session_ || DataSocket() == nullptr || tampered_ || queueOverflow_) return;
  const auto now = Clock::now();
  // While this side was not looking (its program stood still), the peer's
  // records waited unread and its heartbeats may have waited unsent in the
  // same program: that silence is not the peer's, which gets two heartbeat
  // spans from now to be heard.
  if (lastLooked_ != Clock::time_point{} && now - lastLooked_ > liveness_.heartbeatAfter)
    liveness_.lastReceived =
        std::max(liveness_.lastReceived, now - liveness_.lostAfter + 2 * liveness_.heartbeatAfter);
  lastLooked_ = now;
  if (liveness_.HeartbeatDue(now)) {
    liveness_.lastSent = now;
    Enqueue(session_->SealHeartbeat());
  } else {
    Flush();
  }
}

TPollResult TConnection::Poll() {
  TPollResult result;
  Flush();
  result.messages = Receive();
  const TSocket* data = DataSocket();
  if (data == nullptr) return result;
  if (tampered_) {
    // Not a byte more to a link someone has changed, not even "/odp/".
    queue_.clear();
    queuedBytes_ = 0;
    frontTaken_ = 0;
    Disconnect();
    result.broken = true;
    result.tampered = true;
    return result;
  }
  KeepAlive();
  const auto now = Clock::now();
  const bool noKey = role.load(std::memory_order_acquire) == TRole::Client && wrappedKey.empty() &&
                     now - connectedAt_ >= std::chrono::milliseconds(times.handshakeMs);
  const bool stalled =
      queueOverflow_ || (!queue_.empty() && now - lastTaken_ >= std::chrono::milliseconds(times.stallMs));
  // An upgraded link hears from its peer at least every heartbeat time.
  const bool silent = session_ && liveness_.Lost(now);
  if (handshakeBroken_ || noKey || stalled || silent || data->LastError() != 0) {
    result.notUnderstood = handshakeBroken_;
    result.noAnswer = noKey && !handshakeBroken_;
    // A client whose server sent its key but closed before its nick: the
    // server took somebody else in our place (it is besieged by connectors)
    // or stopped.
    result.closedBeforeNick = !noKey && !handshakeBroken_ &&
                              role.load(std::memory_order_acquire) == TRole::Client && !wrappedKey.empty() &&
                              opponentNick.empty();
    // A peer that fell silent may still hear us: it is not told that we
    // left, which we did not.
    Disconnect(!silent);
    result.broken = true;
  }
  return result;
}

int TConnection::DataHandle() {
  const TSocket* data = DataSocket();
  return data != nullptr ? data->Handle() : -1;
}

int TConnection::MillisUntilDue() const {
  if (!earlyChunks_.empty() || !earlyPlain_.empty()) return 0;
  std::optional<TMessageSplitter::Clock::time_point> due = splitter_->DueAt();
  if (negotiation_) {
    if (const auto answerDue = negotiation_->Deadline()) due = due ? std::min(*due, *answerDue) : *answerDue;
  }
  if (!due) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*due - TMessageSplitter::Clock::now()).count();
  return left > 0 ? static_cast<int>(left) + 1 : 0;
}

std::string TConnection::LinkCode() const {
  // A link that is not sealed has no code: one from the envelope's key would
  // look just as safe and prove nothing.
  return protection_ == TLinkProtection::Secure ? secureLinkCode_ : std::string();
}
