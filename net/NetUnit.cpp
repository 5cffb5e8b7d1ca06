#include "net/NetUnit.h"

#include "core/SettingsFile.h"
#include "core/Utf8.h"

#include <botan/mem_ops.h>

#include <cerrno>
#include <chrono>

namespace {

TRole RoleFromText(std::string_view text) {
  if (text == kRoleServer) return TRole::Server;
  if (text == kRoleClient) return TRole::Klient;
  return TRole::None;
}

}  // namespace

TPripojenie::TPripojenie(bool createSuspended, std::string_view roleText, std::string nickText,
                         std::string portText, std::string ipText)
    : port(std::move(portText)),
      ip(std::move(ipText)),
      role(RoleFromText(roleText)),
      connected(false),
      nick(std::move(nickText)) {
  if (role.load() == TRole::Server) {
    std::string key = MakeConnectionKey();
    wrappedKey = WrapConnectionKey(key);
    Botan::secure_scrub_memory(key.data(), key.size());
  }
  splitter_ = std::make_unique<TMessageSplitter>(wrappedKey);
  if (!createSuspended) Start();
}

TPripojenie::~TPripojenie() {
  Terminate();
  JoinWorker();
}

void TPripojenie::Start() {
  if (worker_.joinable() || Terminated()) return;
  finished_.store(false, std::memory_order_release);
  worker_ = std::thread([this] {
    Execute();
    finished_.store(true, std::memory_order_release);
  });
}

void TPripojenie::Terminate() {
  terminated_.store(true, std::memory_order_release);
  socket.Cancel();
}

void TPripojenie::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TPripojenie::Execute() {
  switch (role.load(std::memory_order_acquire)) {
    case TRole::Server:
      ExecuteServer();
      break;
    case TRole::Klient:
      ExecuteClient();
      break;
    case TRole::None:
      break;
  }
}

void TPripojenie::Fail() {
  socket.Close();
  acceptedSocket.Close();
  role.store(TRole::None, std::memory_order_release);
}

void TPripojenie::ExecuteServer() {
  std::uint16_t number = 0;
  if (!ParsePort(port, number) || number == 0) return Fail();
  // The port is taken over from connections in TIME_WAIT, but binding still
  // fails while another socket listens on it.
  if (!CreateListener() || !socket.SetLinger(true, 1000) || !socket.SetReuseAddress(true) ||
      !socket.BindAddress(listenAddress_, number) || !socket.Listen(1))
    return Fail();
  if (!socket.Accept(acceptedSocket, TSocket::kWaitForever)) {
    if (Terminated()) {
      socket.Close();  // called off: no client gets in any more
      return;
    }
    return Fail();
  }
  // One client only: the listening socket goes at once, so a second client
  // is refused.
  socket.Close();
  if (Terminated()) {
    acceptedSocket.Close();
    return;
  }
  // The wrapped key is the first thing the client receives. A failure here
  // stays in the socket's error and shows as a broken connection.
  acceptedSocket.Send(wrappedKey, kSendTimeoutMs);
  connected.store(true, std::memory_order_release);
}

void TPripojenie::ExecuteClient() {
  std::uint16_t number = 0;
  if (!ParsePort(port, number) || number == 0) return Fail();
  const bool ok = ConnectToServer(number);
  if (Terminated()) {
    socket.Close();  // called off, whether or not the connect got through
    return;
  }
  if (!ok) return Fail();
  connected.store(true, std::memory_order_release);
}

bool TPripojenie::CreateListener() {
  listenAddress_ = ip;
  if (!IsNumericIPv6(ip)) return socket.Create();
  // On "::" one socket takes both families: IPv4 clients arrive as
  // IPv4-mapped addresses. A system without IPv6 listens on IPv4 alone.
  if (socket.CreateFamily(AF_INET6, true)) return true;
  if (socket.LastError() != EAFNOSUPPORT || ip != "::") return false;
  listenAddress_ = "0.0.0.0";
  return socket.Create();
}

bool TPripojenie::ConnectToServer(std::uint16_t number) {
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

TSocket* TPripojenie::DataSocket() {
  if (!connected.load(std::memory_order_acquire)) return nullptr;
  switch (role.load(std::memory_order_acquire)) {
    case TRole::Server:
      return &acceptedSocket;
    case TRole::Klient:
      return &socket;
    case TRole::None:
      break;
  }
  return nullptr;
}

std::string_view TPripojenie::RoleText() const {
  switch (role.load(std::memory_order_acquire)) {
    case TRole::Server:
      return kRoleServer;
    case TRole::Klient:
      return kRoleClient;
    case TRole::None:
      break;
  }
  return {};
}

bool TPripojenie::SendMessage(std::string_view tag, std::string_view payload) {
  TSocket* data = DataSocket();
  if (data == nullptr || wrappedKey.empty()) return false;
  return data->Send(EncodeMessage(wrappedKey, tag, payload), kSendTimeoutMs);
}

void TPripojenie::SendNick() { SendMessage(kNickTag, nick); }

bool TPripojenie::SendChat(std::string_view text) { return SendMessage(kChatTag, text); }

bool TPripojenie::SendTyping() { return SendMessage(kTypingTag, {}); }

bool TPripojenie::SendGame(std::string_view payload) { return SendMessage(kGameTag, payload); }

void TPripojenie::Disconnect() {
  // A worker still waiting in accept or connect is called off first, so the
  // sockets are ours alone from here on.
  Terminate();
  JoinWorker();
  if (TSocket* data = DataSocket(); data != nullptr) {
    if (!wrappedKey.empty()) data->Send(EncodeMessage(wrappedKey, kDisconnectTag, {}), kSendTimeoutMs);
    // Unread bytes would turn our close into a reset, which can cost the
    // peer the "/odp/" just sent.
    data->ReadWaiting(kReadLimit);
  }
  socket.Close();
  acceptedSocket.Close();
  if (portMapper) portMapper->Unmap();
  connected.store(false, std::memory_order_release);
  role.store(TRole::None, std::memory_order_release);
}

bool TPripojenie::TakeTypingNotice() {
  const bool seen = typing;
  typing = false;
  return seen;
}

std::optional<TReceived> TPripojenie::HandleChunk(const std::string& chunk) {
  const bool isClient = role.load(std::memory_order_acquire) == TRole::Klient;
  const TChunkOutcome outcome = InterpretChunk(chunk, wrappedKey, isClient, opponentNick.empty());
  if (outcome.keyMessage) {
    if (!outcome.keyValid) {
      handshakeBroken_ = true;
      return std::nullopt;
    }
    wrappedKey = chunk;
    SendNick();
    return std::nullopt;
  }
  if (outcome.typingSeen) typing = true;
  const TClassifiedMessage& message = outcome.message;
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
    case TMessageKind::Ignored:
      break;
  }
  return std::nullopt;
}

std::vector<TReceived> TPripojenie::Receive() {
  std::vector<TReceived> messages;
  TSocket* data = DataSocket();
  if (data == nullptr) return messages;
  const auto now = TMessageSplitter::Clock::now();
  if (data->CanRead(0)) {
    const std::string bytes = data->ReadWaiting(kReadLimit);
    splitter_->Feed(bytes, now);
    if (data->LastError() != 0) splitter_->EndOfStream();
  }
  for (const std::string& chunk : splitter_->Take(now)) {
    if (std::optional<TReceived> message = HandleChunk(chunk)) messages.push_back(std::move(*message));
    // After "/odp/" or a bad key nothing more of this stream counts.
    if (DataSocket() == nullptr || handshakeBroken_) break;
  }
  return messages;
}

TPollResult TPripojenie::Poll() {
  TPollResult result;
  result.messages = Receive();
  const TSocket* data = DataSocket();
  if (data != nullptr && (handshakeBroken_ || data->LastError() != 0)) {
    result.notUnderstood =
        handshakeBroken_ || (role.load(std::memory_order_acquire) == TRole::Server && opponentNick.empty());
    Disconnect();
    result.broken = true;
  }
  return result;
}

int TPripojenie::DataHandle() {
  const TSocket* data = DataSocket();
  return data != nullptr ? data->Handle() : -1;
}

int TPripojenie::MillisUntilDue() const {
  const std::optional<TMessageSplitter::Clock::time_point> due = splitter_->DueAt();
  if (!due) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*due - TMessageSplitter::Clock::now()).count();
  return left > 0 ? static_cast<int>(left) + 1 : 0;
}

std::string TPripojenie::LinkCode() const {
  if (wrappedKey.empty() || !IsWrappedConnectionKey(wrappedKey)) return {};
  return ConnectionLinkCode(wrappedKey);
}
