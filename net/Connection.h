// The connection object: one TCP connection between two programs, as server
// (listens on a port and accepts exactly one client) or client (connects to
// the server's IPv4 address and port).
//
// A worker thread does only the part that waits: on the client the connect;
// on the server the accept and the wait for the client's nick. A connector
// that has not sent its nick within the handshake time, or that leaves
// before it, is dropped and the server goes on listening, so a port scan or
// a silent connector cannot take the one place. Several connectors may wait
// at once, a few from one address; the port is always served, and a
// newcomer beyond the places pushes out the oldest waiting one, so a crowd
// of silent connectors keeps nobody out. The first nick wins, and only then
// does the connection stand.
// The worker publishes the outcome through `connected` and `role` (release
// stores; read them with acquire loads) and touches nothing else after that.
//
// Everything else, sending, receiving and closing, runs on the main thread
// and never waits. Receiving takes only what has already arrived (the main
// window's timer calls Poll()). Sending puts the message into an outgoing
// queue and hands the system what its buffer takes; the rest goes when the
// socket is writable (WantsWrite() / Flush()). A peer that takes nothing for
// the stall time while the queue holds bytes counts as gone. A client whose
// server has sent no key within the handshake time gives up.
//
// Dead links are noticed by the system: TCP keepalive probes a quiet
// connection, and a user time-out gives up sent bytes that stay
// unacknowledged; either shows as an error of the socket and so as a broken
// connection.
//
// Between two copies of Morvane the link is upgraded right after the
// server's key (SecureLink.h): the client announces the upgrade and waits
// briefly for the server's answer before it sends its nick; the server's
// worker runs its half while it waits for that nick. An upgraded link
// carries every message, the nicks included, as one sealed record, handed on
// as soon as it is whole; it sends a heartbeat after a quiet spell and counts
// as lost when the peer has sent no record for a longer one. A record that
// does not open ends the link at once, with nothing of it applied. A peer
// that speaks only the envelope never answers the announcement and sees
// nothing else of it: the link then runs in the envelope as ever.
//
// Lifecycle: created (worker running, `role` set, not connected) -> connected
// (worker ended) -> closed by Disconnect() (`role` empty). A failed attempt
// empties `role` without connecting. The owner releases the object; the
// destructor stops and joins the worker.
#pragma once

#include "net/Envelope.h"
#include "net/Identity.h"
#include "net/MessageStream.h"
#include "net/SecureLink.h"
#include "net/PortMapper.h"
#include "net/Socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class TRole : std::uint8_t { None, Server, Client };

inline constexpr std::string_view kRoleServer = "Server";
inline constexpr std::string_view kRoleClient = "Klient";
// The tag of the messages two copies of this program exchange about
// resuming games; carried only inside sealed records.
inline constexpr std::string_view kResumeLinkTag = "/obn/";

// One message for the dispatcher, with its kind, so that a chat text is chat
// whatever it says. `kind` is never Ignored.
struct TReceived {
  TMessageKind kind = TMessageKind::Chat;
  // Chat: the chat text as typed. Nick: the opponent's nick as kept in
  // `opponentNick` (no control characters, at most 20 bytes). Game: the
  // payload after the "/hra/" tag. Resume: the payload after "/obn/".
  // Disconnect: empty.
  std::string text;
  friend bool operator==(const TReceived&, const TReceived&) = default;
};

struct TPollResult {
  // In the order they arrived. After a Disconnect message nothing follows.
  std::vector<TReceived> messages;
  // The connection broke (the peer went away without "/odp/", a send or read
  // failed, the peer read nothing for the stall time, the server's key was
  // not a key or did not come). Disconnect has already run.
  bool broken = false;
  // ... and the peer could not be understood: the server's key was not made
  // under our network passphrase.
  bool notUnderstood = false;
  // ... because the server did not answer: no key within the handshake time.
  bool noAnswer = false;
  // ... because the server closed after its key, before its nick: it let
  // another connector in in our place, or stopped.
  bool closedBeforeNick = false;
  // ... because someone changed the bytes on the way: a sealed record did
  // not open, or the upgrade was spoken wrongly. Nothing of it was applied,
  // and nothing more was sent.
  bool tampered = false;
};

// What the players may trust of the link.
enum class TLinkProtection : std::uint8_t {
  Pending,       // no link yet, or the upgrade is still being negotiated
  Secure,        // upgraded: sealed records under keys only the two ends hold
  NotProtected,  // the peer speaks only the envelope (or the upgrade is off here)
};

// The times of a link. The defaults are the program's; tests shorten them.
// Set them before the worker starts; once the connection stands, Poll reads
// `handshakeMs` and `stallMs` afresh each time.
struct TLinkTimes {
  // Server: how long a connector has to send its nick. Client: how long the
  // server has to send the key.
  int handshakeMs = 10000;
  // How long a peer may take nothing while our outgoing queue holds bytes.
  int stallMs = 15000;
  // TCP keepalive: first probe after this many quiet seconds, then every
  // interval, given up after `keepAliveCount` unanswered probes.
  int keepAliveIdleS = 10;
  int keepAliveIntervalS = 5;
  int keepAliveCount = 3;
  // Sent bytes unacknowledged this long: the connection is given up.
  int userTimeoutMs = 30000;
  // Client: how long it waits for the answer of a server whose key offered
  // the upgrade before it goes on in the envelope. Below the server's
  // handshake time, so that the nick still comes in time.
  int answerWaitMs = static_cast<int>(TLinkNegotiation::kDefaultAnswerWait.count());
  // Upgraded links: a heartbeat after this long without a record sent, and
  // the link lost after this long without a record received.
  int heartbeatMs = static_cast<int>(TLiveness::kHeartbeatAfter.count());
  int silenceMs = static_cast<int>(TLiveness::kLostAfter.count());
};

class TConnection {
 public:
  static constexpr int kDefaultConnectTimeoutMs = 10000;
  static constexpr std::size_t kReadLimit = TMessageSplitter::kDefaultCap;
  // Outgoing bytes held beyond what the system took; more means the peer
  // stopped reading long ago, and the connection counts as broken.
  static constexpr std::size_t kQueueLimit = 1024 * 1024;
  // Connectors the server waits on at once for their nick, and of them from
  // one address; a newcomer beyond either takes the place of the oldest.
  static constexpr std::size_t kMaxWaitingConnectors = 8;
  static constexpr std::size_t kMaxWaitingPerAddress = 3;
  // The system's send buffer of a link: ample for chat and moves.
  static constexpr int kSystemSendBuffer = 64 * 1024;
  // Messages a client holds before the key and during the upgrade; more
  // are refused (a player does not type that many in the time).
  static constexpr std::size_t kMaxHeldMessages = 256;

  // `role` is "Server" or "Klient" (anything else: an object that does
  // nothing). A server listens on every local address and makes the
  // connection key at once. Unless `createSuspended`, the worker starts now.
  TConnection(bool createSuspended, std::string_view role, std::string nick, std::string port,
              std::string ip);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // A link over a stream another object has already made (a path through
  // NATs found over ICE), instead of a TCP connection: a server takes it as
  // its one connector instead of listening, a client as its socket instead
  // of connecting; the rest runs as on TCP. `carrier` is what keeps the
  // stream going; the connection holds it until its end. Call before
  // Start(); the connection closes `handle`.
  void UseStream(int handle, std::shared_ptr<void> carrier);
  // Whether the link runs over such a stream: there is no address or port
  // to call again when it is lost.
  bool OverGivenStream() const { return overGivenStream_; }
  // Starts the worker of an object created suspended.
  void Start();
  // Whether Start() has run (the worker may have ended since).
  bool Started() const { return started_; }
  // Asks the worker to stop: a waiting accept or a pending connect ends at
  // once, without connecting.
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // True once the worker has ended (or was never started).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  void SendNick();
  // These return true when the message was taken: handed to the system or
  // queued behind what it has not taken yet. A client holds chat and game
  // messages sent before the server's key has come (a typing notice is not
  // held), and every message sent while it waits for the answer to its
  // announcement, and sends them right after its nick; at most
  // kMaxHeldMessages of them.
  bool SendChat(std::string_view text);
  bool SendTyping();
  bool SendGame(std::string_view payload);
  // A message under "/obn/": only on an upgraded link (false elsewhere, and
  // nothing is sent).
  bool SendResume(std::string_view payload);
  // Tells the peer ("/odp/") and closes. Stops a worker that still waits.
  // `tell` false closes without a word: the link is given up as lost, and a
  // peer that still hears us must not take it for a player who left.
  void Disconnect(bool tell = true);
  // Reads what has arrived, without waiting, and returns the messages for the
  // dispatcher, answering the key, the nick and "/odp/" on the way.
  std::vector<TReceived> Receive();
  bool TakeTypingNotice();
  // The timer's call: Flush, Receive, then the broken-connection tests.
  TPollResult Poll();
  // Whether outgoing bytes wait for the socket to become writable; an event
  // loop watches for writability only then, and calls Flush when it is.
  bool WantsWrite();
  // Hands queued bytes to the system, without waiting.
  void Flush();
  // Bytes in the outgoing queue.
  std::size_t QueuedBytes() const { return queuedBytes_; }
  // Bytes read from the peer so far.
  std::uint64_t BytesReceived() const { return bytesReceived_; }

  // "Server", "Klient" or "".
  std::string_view RoleText() const;
  // The handle of the socket that carries the messages, for an event loop to
  // watch so that a message is taken as soon as it arrives; -1 while not
  // connected.
  int DataHandle();
  // Milliseconds until bytes already read but held back (a message that may
  // not be whole yet) are due to be handed on by a Poll, or until the
  // client's wait for the answer to its announcement runs out; -1 when
  // neither is pending.
  int MillisUntilDue() const;
  // The link code of an upgraded link, four groups of four digits, from the
  // key agreement and both identity keys: the same on both ends unless
  // someone ran an agreement of his own with each. Empty on a link that is
  // not upgraded, and until the peer's identity has come.
  std::string LinkCode() const;
  // The peer's identity key (32 bytes) on an upgraded link once it has come
  // and checked; empty otherwise. Readable after the link has ended.
  const std::vector<std::uint8_t>& PeerIdentity() const { return peerIdentity_; }
  TLinkProtection Protection() const { return protection_; }
  // Client on a link that is not protected: the server's key offered the
  // upgrade but its answer never came, so someone on the way may have
  // stopped it (or, once in 65536 links, a server of the envelope alone
  // made such a key by chance).
  bool OfferUnanswered() const { return offerUnanswered_; }
  // Sends a heartbeat on an upgraded link that has been quiet long enough,
  // and hands queued bytes to the system; reads and hands on nothing, so a
  // window may call it while it does not poll (a box is open).
  void KeepAlive();
  // The spans of an upgraded link's liveness from now on (TLiveness):
  // a heartbeat after `heartbeatMs` without a record sent, lost after
  // `silenceMs` without one received.
  void SetLiveness(int heartbeatMs, int silenceMs);
  // Milliseconds since the peer's last record arrived on an upgraded link
  // (0 elsewhere): how long ago the link was last known to stand.
  std::int64_t MillisSinceHeard() const;
  // The secret of an upgraded link from which a game on it can later be
  // resumed over another; empty on a link that is not upgraded. It stays
  // readable after the link has ended.
  std::vector<std::uint8_t> ResumeSecret() const { return resumeSecret_; }
  // Server: the connectors it dropped since the last call without hearing a
  // nick (failed or abandoned negotiations, silent or scanning connectors),
  // each as "address: why"; a flood beyond the listed ones as "<n> more".
  // Any thread.
  std::vector<std::string> TakeDroppedConnectors();
  static constexpr std::size_t kMaxDroppedNotes = 64;
  // Server: gives up the router's mapping of the port, for another object
  // that listens on the same port to keep (the mapping then does not end
  // with this one).
  std::unique_ptr<TPortMapper> TakePortMapper() { return std::move(portMapper); }
  // Waits for the worker to end. Call Terminate() first unless the worker is
  // known to be done: a worker still waiting in accept or connect is only
  // woken by it.
  void WaitForWorker() { JoinWorker(); }

  // How long a connect may take; set it before the worker starts.
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  TLinkTimes times;
  // Whether this end offers (client) or accepts (server) the upgrade; off, it
  // speaks only the envelope, as a peer built without it does. Set it before
  // a client has the server's key, or before a server starts.
  std::atomic<bool> secureUpgrade{true};
  // This installation's identity, which signs every upgraded link; set it
  // before Start(). None: a key of this object's own (a new installation,
  // each time).
  std::shared_ptr<const TIdentityKey> identity;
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
  // Server: set by the worker once the port is bound and listened on,
  // cleared when the listening socket closes.
  std::atomic<bool> listening{false};
  std::string nick;
  std::string opponentNick;
  bool typing = false;
  // Server: the mapping of its port on the home router, when one was asked
  // for. Disconnect() removes the mapping, and so does the end of the object.
  std::unique_ptr<TPortMapper> portMapper;

 private:
  using Clock = std::chrono::steady_clock;
  struct TConnector;

  void Execute();
  void ExecuteServer();
  void ExecuteClient();
  void Fail();
  void JoinWorker();
  // Server worker: reads what a waiting connector sent; true once its nick
  // has come (the chunks from the nick on are then kept for the first Poll).
  bool ReadConnector(TConnector& connector, Clock::time_point now);
  void MakeRoomForConnector(std::vector<TConnector>& waiting, const std::string& address);
  void NoteDroppedConnector(const TConnector& connector, std::string_view why);
  // The options of a socket that carries messages.
  void SetLinkOptions(TSocket& data) const;
  // Server: a listening handle for `ip` ("::" is dual-stack); sets
  // listenAddress_ to the address to bind.
  bool CreateListener();
  // Client: connects to `ip`, a dotted IPv4 address, an IPv6 address or a
  // host name.
  bool ConnectToServer(std::uint16_t number);
  // The socket that carries the messages, or null while not connected.
  TSocket* DataSocket();
  bool SendMessage(std::string_view tag, std::string_view payload);
  void Enqueue(std::string bytes);
  // `last`: nothing more of the stream has been read after this chunk.
  std::optional<TReceived> HandleChunk(const std::string& chunk, bool last);
  // One whole plain message (tag and payload), from the envelope or a record.
  std::optional<TReceived> HandleMessage(std::string_view plain);
  // The client's run of the upgrade: started once the key is good, moved on
  // with every read and at its deadline.
  void StartNegotiation(Clock::time_point now);
  void AdvanceNegotiation(std::string& bytes, bool ended, Clock::time_point now);
  // The link stands in the envelope or in records: the client's nick goes
  // out, then what the player said meanwhile.
  void AfterUpgrade();
  void BecomeSecure(std::unique_ptr<TSecureSession> session, Clock::time_point now);
  // Keeps the peer's identity and the link code once the session has them.
  void NoteIdentity();
  // Server: the connection key, offering the upgrade or not.
  void MakeServerKey(bool offerUpgrade);
  // One message as it goes on the wire: a record, or the envelope.
  std::string Pack(std::string_view tag, std::string_view payload);

  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{true};
  bool started_ = false;  // main thread only
  std::thread worker_;
  std::unique_ptr<TMessageSplitter> splitter_;
  bool handshakeBroken_ = false;
  // Written by the worker before `connected`.
  Clock::time_point connectedAt_{};
  std::vector<std::string> earlyChunks_;  // server: the nick and what came with it
  // Server on an upgraded link: the plain messages from the nick on.
  std::vector<std::string> earlyPlain_;
  // Client: chat and game messages (tag, payload) sent before the key came,
  // and every message sent while the upgrade is negotiated.
  std::vector<std::pair<std::string, std::string>> heldBeforeKey_;
  std::unique_ptr<TLinkNegotiation> negotiation_;  // client, while Waiting
  std::unique_ptr<TSecureSession> session_;        // an upgraded link
  TLiveness liveness_;
  Clock::time_point lastLooked_{};  // the last KeepAlive
  // Written by the worker before `connected` on a server.
  TLinkProtection protection_ = TLinkProtection::Pending;
  std::string secureLinkCode_;
  std::vector<std::uint8_t> peerIdentity_;
  std::vector<std::uint8_t> resumeSecret_;
  bool tampered_ = false;
  bool offerUnanswered_ = false;
  // The outgoing queue: whole enciphered messages, the first one possibly
  // partly taken already; each goes to the system in send calls of its own.
  std::deque<std::string> queue_;
  std::size_t frontTaken_ = 0;
  std::size_t queuedBytes_ = 0;
  std::uint64_t bytesReceived_ = 0;
  Clock::time_point lastTaken_{};  // when the system last took queued bytes
  bool queueOverflow_ = false;
  std::string listenAddress_;
  // A stream made elsewhere (UseStream), and what carries it.
  int givenStream_ = -1;
  bool overGivenStream_ = false;
  std::shared_ptr<void> carrier_;
  std::mutex droppedMutex_;
  std::vector<std::string> dropped_;
  std::size_t droppedUnlisted_ = 0;
};
