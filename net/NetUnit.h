// The connection object: one TCP connection between two programs, as server
// (listens on a port and accepts exactly one client) or client (connects to
// the server's IPv4 address and port).
//
// A worker thread does only the part that waits: the accept or the connect.
// It ends as soon as the connection stands or has failed. It publishes the
// outcome through `connected` and `role` (release stores; read them with
// acquire loads) and touches nothing else after that. Everything else,
// sending, receiving and closing, runs on the main thread. Receiving never
// waits: the main window's timer calls Poll(), which takes only what has
// already arrived. A send waits only while the system's send buffer is full
// (a peer that stopped reading), at most kSendTimeoutMs, and then counts as a
// broken connection.
//
// Lifecycle: created (worker running, `role` set, not connected) -> connected
// (worker ended) -> closed by Disconnect() (`role` empty). A failed attempt
// empties `role` without connecting. The owner releases the object; the
// destructor stops and joins the worker.
#pragma once

#include "net/Envelope.h"
#include "net/MessageStream.h"
#include "net/PortMapper.h"
#include "net/Socket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class TRole : std::uint8_t { None, Server, Klient };

inline constexpr std::string_view kRoleServer = "Server";
inline constexpr std::string_view kRoleClient = "Klient";

// One message for the dispatcher, with its kind, so that a chat text is chat
// whatever it says. `kind` is never Ignored.
struct TReceived {
  TMessageKind kind = TMessageKind::Chat;
  // Chat: the chat text as typed. Nick: the opponent's nick as kept in
  // `opponentNick` (no control characters, at most 20 bytes). Game: the
  // payload after the "/hra/" tag. Disconnect: empty.
  std::string text;
  friend bool operator==(const TReceived&, const TReceived&) = default;
};

struct TPollResult {
  // In the order they arrived. After a Disconnect message nothing follows.
  std::vector<TReceived> messages;
  // The connection broke (the peer went away without "/odp/", a send or read
  // failed, or the server's key was not a key). Disconnect has already run.
  bool broken = false;
  // ... and the peer could not be understood: the server's key was not made
  // under our network passphrase, or, on the server, the peer left before it
  // sent its nick (a peer with another passphrase does just that).
  bool notUnderstood = false;
};

class TPripojenie {
 public:
  static constexpr int kDefaultConnectTimeoutMs = 10000;
  static constexpr int kSendTimeoutMs = 1000;
  static constexpr std::size_t kReadLimit = TMessageSplitter::kDefaultCap;

  // `role` is "Server" or "Klient" (anything else: an object that does
  // nothing). A server listens on every local address and makes the
  // connection key at once. Unless `createSuspended`, the worker starts now.
  TPripojenie(bool createSuspended, std::string_view role, std::string nick, std::string port,
              std::string ip);
  ~TPripojenie();
  TPripojenie(const TPripojenie&) = delete;
  TPripojenie& operator=(const TPripojenie&) = delete;

  // Starts the worker of an object created suspended.
  void Start();
  // Asks the worker to stop: a waiting accept or a pending connect ends at
  // once, without connecting.
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // True once the worker has ended (or was never started).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  void SendNick();
  // These return true when the whole message was handed to the socket.
  bool SendChat(std::string_view text);
  bool SendTyping();
  bool SendGame(std::string_view payload);
  // Tells the peer ("/odp/") and closes. Stops a worker that still waits.
  void Disconnect();
  // Reads what has arrived, without waiting, and returns the messages for the
  // dispatcher, answering the key, the nick and "/odp/" on the way.
  std::vector<TReceived> Receive();
  bool TakeTypingNotice();
  // The timer's call: Receive, then the broken-connection test.
  TPollResult Poll();

  // "Server", "Klient" or "".
  std::string_view RoleText() const;
  // The handle of the socket that carries the messages, for an event loop to
  // watch so that a message is taken as soon as it arrives; -1 while not
  // connected.
  int DataHandle();
  // Milliseconds until bytes already read but held back (a message that may
  // not be whole yet) are due to be handed on by a Poll; -1 when none are.
  int MillisUntilDue() const;
  // The link code: four groups of four digits from a SHA-256 of the plain
  // connection key. Both ends show the same code; two players who compare it
  // know that nobody sits between them. Empty while there is no key.
  std::string LinkCode() const;
  // Waits for the worker to end. Call Terminate() first unless the worker is
  // known to be done: a worker still waiting in accept or connect is only
  // woken by it.
  void WaitForWorker() { JoinWorker(); }

  // How long a connect may take; set it before the worker starts.
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  // Client: how long looking up a host name may take; set it before the
  // worker starts.
  static constexpr int kDefaultResolveTimeoutMs = 5000;
  int resolveTimeoutMs = kDefaultResolveTimeoutMs;
  // Client: the attempt failed because the address is a name that could not
  // be looked up (in time). Written by the worker before it empties `role`.
  bool nameNotFound = false;

  std::string wrappedKey;  // server: from the start; client: once the key arrived
  // Client: its only socket. Server: the listening socket, closed after the
  // one accept. Written by the worker; the main thread may use them only once
  // `connected` is set or the worker has ended.
  TSocket socket;
  TSocket acceptedSocket;  // server: the client's connection
  std::string port;        // as typed, decimal digits
  std::string ip;          // server: "::" (or "0.0.0.0"); client: the server's IPv4 or IPv6 address or name
  std::atomic<TRole> role;
  std::atomic<bool> connected;
  std::string nick;
  std::string opponentNick;
  bool typing = false;
  // Server: the mapping of its port on the home router, when one was asked
  // for. Disconnect() removes the mapping, and so does the end of the object.
  std::unique_ptr<TPortMapper> portMapper;

 private:
  void Execute();
  void ExecuteServer();
  void ExecuteClient();
  void Fail();
  void JoinWorker();
  // Server: a listening handle for `ip` ("::" is dual-stack); sets
  // listenAddress_ to the address to bind.
  bool CreateListener();
  // Client: connects to `ip`, a dotted IPv4 address, an IPv6 address or a
  // host name.
  bool ConnectToServer(std::uint16_t number);
  // The socket that carries the messages, or null while not connected.
  TSocket* DataSocket();
  bool SendMessage(std::string_view tag, std::string_view payload);
  std::optional<TReceived> HandleChunk(const std::string& chunk);

  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{true};
  std::thread worker_;
  std::unique_ptr<TMessageSplitter> splitter_;
  bool handshakeBroken_ = false;
  std::string listenAddress_;
};
