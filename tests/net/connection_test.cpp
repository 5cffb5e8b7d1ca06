// The connection object on real sockets, on 127.0.0.1 (and, for a link that
// goes dead, between two private network namespaces). Waits are
// deadlines polled in small steps, never fixed sleeps, so a loaded machine
// makes the tests slower, not flaky.
#include "net/Envelope.h"
#include "net/Connection.h"
#include "net/Socket.h"
#include "tests/LocalLookups.h"
#include "tests/Relay.h"
#include "tests/TestPorts.h"
#include "tests/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 20s;
const char* const kLocal = "127.0.0.1";

using test_ports::FreePort;

// Waits for a condition that the links' workers make true.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kDeadline) {
  return test_wait::WaitFor(done, limit);
}

// A connect from a bare socket: true if it got through.
bool RawConnect(TSocket& s, std::uint16_t port) {
  s.Create();
  return s.Connect(kLocal, port, 5000);
}

// A received message written the way it was on the wire (tag included, but
// the bare text for chat), so that the tests read like the traffic.
std::string WireForm(const TReceived& message) {
  switch (message.kind) {
    case TMessageKind::Nick:
      return std::string(kNickTag) + message.text;
    case TMessageKind::Game:
      return std::string(kGameTag) + message.text;
    case TMessageKind::Disconnect:
      return std::string(kDisconnectTag);
    default:
      return message.text;
  }
}

// Collects what one side's polls hand on.
struct Side {
  std::unique_ptr<TConnection> link;
  std::vector<std::string> texts;
  std::vector<TReceived> messages;
  int broken = 0;
  int notUnderstood = 0;
  int noAnswer = 0;
  int tampered = 0;

  void Poll() {
    if (!link) return;
    TPollResult r = link->Poll();
    for (const TReceived& message : r.messages) texts.push_back(WireForm(message));
    messages.insert(messages.end(), r.messages.begin(), r.messages.end());
    broken += r.broken ? 1 : 0;
    notUnderstood += r.notUnderstood ? 1 : 0;
    noAnswer += r.noAnswer ? 1 : 0;
    tampered += r.tampered ? 1 : 0;
  }
  std::vector<std::string> Take() { return std::exchange(texts, {}); }
};

// Polls the sides every 2 ms until `done` holds or the deadline passes.
bool PollUntil(std::initializer_list<Side*> sides, const std::function<bool()>& done,
               std::chrono::milliseconds limit = kDeadline) {
  return WaitUntil(
      [&] {
        for (Side* s : sides) s->Poll();
        return done();
      },
      limit);
}

// Polls for a while: for the checks where the passing of real time is the
// point (a deadline not yet reached, a link kept alive by its heartbeats).
void PollFor(std::initializer_list<Side*> sides, std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    for (Side* s : sides) s->Poll();
    std::this_thread::sleep_for(2ms);
  }
}

// A chat text that follows the messages under test: on an ordered link, once
// it has arrived, everything that was sent before it has arrived too, so
// nothing else came with them.
constexpr std::string_view kMarker = "-- marker --";

// `from` sends the marker and `to` is polled until it arrives; it is taken
// off again, so that `to` holds exactly what came before it.
void AwaitMarker(Side& from, Side& to) {
  ASSERT_TRUE(from.link->SendChat(std::string(kMarker)));
  ASSERT_TRUE(PollUntil({&to}, [&] { return !to.texts.empty() && to.texts.back() == kMarker; }));
  to.texts.pop_back();
  to.messages.pop_back();
}

// A link that has ended reports nothing more, however often it is polled.
void PollAgain(Side& side) {
  for (int i = 0; i < 10; ++i) side.Poll();
}

// Reads from a bare socket until `want` characters have come.
std::string ReadAtLeast(TSocket& s, std::size_t want) {
  std::string got;
  WaitUntil([&] {
    if (s.CanRead(10)) got += s.ReadWaiting(1 << 20);
    return got.size() >= want || s.LastError() != 0;
  });
  return got;
}

// A server on a free port, listening on 127.0.0.1, with `times`.
std::unique_ptr<TConnection> StartServer(const std::string& nick, std::uint16_t& port,
                                         const TLinkTimes& times = {}, bool upgrade = true) {
  auto server = test_ports::ListeningServer(nick, port, kLocal, times, upgrade);
  if (!server) ADD_FAILURE() << "no server could be started";
  return server;
}

// A client that has connected to the port of a listening server.
std::unique_ptr<TConnection> StartClient(const std::string& nick, std::uint16_t port) {
  auto client = std::make_unique<TConnection>(false, "Klient", nick, std::to_string(port), kLocal);
  WaitUntil([&] { return client->Finished(); });
  if (client->connected.load(std::memory_order_acquire)) return client;
  ADD_FAILURE() << "the client could not connect";
  return nullptr;
}

// Two connection objects that have connected and exchanged their nicks.
class Pair : public ::testing::Test {
 protected:
  void SetUp() override {
    server.link = StartServer("Alice", port);
    ASSERT_TRUE(server.link);
    client.link = StartClient("Bob", port);
    ASSERT_TRUE(client.link);
    // The server's connection stands once the client's nick has come.
    ASSERT_TRUE(PollUntil({&server, &client}, [&] {
      return !server.link->opponentNick.empty() && !client.link->opponentNick.empty();
    }));
  }

  std::uint16_t port = 0;
  Side server, client;
};

}  // namespace

TEST_F(Pair, ExchangeNicksAtTheStart) {
  EXPECT_EQ(server.Take(), std::vector<std::string>{"/nck/Bob"});
  EXPECT_EQ(client.Take(), std::vector<std::string>{"/nck/Alice"});
  EXPECT_EQ(server.link->opponentNick, "Bob");
  EXPECT_EQ(client.link->opponentNick, "Alice");
  EXPECT_EQ(server.link->RoleText(), "Server");
  EXPECT_EQ(client.link->RoleText(), "Klient");
  EXPECT_EQ(client.link->wrappedKey, server.link->wrappedKey);
  EXPECT_EQ(server.broken + client.broken, 0);
}

TEST_F(Pair, CarryChatTypingAndGameMessagesBothWays) {
  server.Take();
  client.Take();
  const std::string chat = "Ahoj, ako sa máš?\nmám sa /~^@/ dobre";
  ASSERT_TRUE(server.link->SendChat(chat));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.texts.empty(); }));
  EXPECT_EQ(client.Take(), std::vector<std::string>{chat});
  EXPECT_FALSE(client.link->TakeTypingNotice()) << "a chat containing the notice is no notice";

  ASSERT_TRUE(client.link->SendTyping());
  ASSERT_TRUE(PollUntil({&server}, [&] { return server.link->typing; }));
  EXPECT_TRUE(server.link->TakeTypingNotice());
  EXPECT_FALSE(server.link->TakeTypingNotice());

  ASSERT_TRUE(client.link->SendGame("5755tah1e4tah0e2-e4"));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  EXPECT_EQ(server.Take(), std::vector<std::string>{"/hra/5755tah1e4tah0e2-e4"});

  ASSERT_TRUE(server.link->SendGame("0005"));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.texts.empty(); }));
  EXPECT_EQ(client.Take(), std::vector<std::string>{"/hra/0005"});
  EXPECT_EQ(server.broken + client.broken, 0);
}

TEST_F(Pair, EachMessageKeepsItsKindWhateverItsText) {
  server.Take();
  client.Take();
  server.messages.clear();
  // Chat texts that look like other messages stay chat; a game payload comes
  // without its tag.
  const std::vector<std::string> chats = {"/odp/", "/hra/9000", "/nck/Mallory"};
  for (const std::string& chat : chats) {
    ASSERT_TRUE(client.link->SendChat(chat));
    AwaitMarker(client, server);
    ASSERT_EQ(server.messages.size(), 1u) << chat;
    EXPECT_EQ(server.messages[0], (TReceived{TMessageKind::Chat, chat}));
    server.messages.clear();
  }
  ASSERT_TRUE(client.link->SendGame("9000"));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.messages.empty(); }));
  EXPECT_EQ(server.messages[0], (TReceived{TMessageKind::Game, "9000"}));
  EXPECT_EQ(server.link->RoleText(), "Server") << "a chat \"/odp/\" must not close the link";
  EXPECT_EQ(server.broken, 0);
}

TEST_F(Pair, BothEndsShowTheSameLinkCode) {
  const std::string code = server.link->LinkCode();
  ASSERT_EQ(code.size(), 19u);
  for (std::size_t i = 0; i < code.size(); ++i)
    EXPECT_TRUE(i % 5 == 4 ? code[i] == ' ' : std::isdigit(static_cast<unsigned char>(code[i]))) << code;
  EXPECT_EQ(client.link->LinkCode(), code);
  // The code comes from the key agreement, not from the connection key that
  // anyone with the network passphrase reads on the way.
  EXPECT_EQ(server.link->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(client.link->Protection(), TLinkProtection::Secure);
  EXPECT_NE(ConnectionLinkCode(server.link->wrappedKey), code);
}

TEST_F(Pair, MessageWithoutPaddingIsDueWithinTheReadWindow) {
  server.Take();
  client.Take();
  // 15 bytes with the tag: 20 Base64 characters, no "=" to mark the end.
  ASSERT_TRUE(client.link->SendChat("ten chars!"));
  ASSERT_TRUE(WaitUntil([&] {
    server.Poll();
    return !server.texts.empty() || server.link->MillisUntilDue() >= 0;
  }));
  if (server.texts.empty()) {
    const int due = server.link->MillisUntilDue();
    EXPECT_LE(due, static_cast<int>(TMessageSplitter::kDefaultWindow.count()) + 1);
    ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  }
  EXPECT_EQ(server.Take(), std::vector<std::string>{"ten chars!"});
  EXPECT_EQ(server.link->MillisUntilDue(), -1);
  EXPECT_GE(server.link->DataHandle(), 0);
}

TEST_F(Pair, MessagesSentBackToBackAllArriveInOrder) {
  server.Take();
  const std::vector<std::string> moves = {"5755tah1e4tah0e2-e4", "cas300", "0005", "prem4", "ulo"};
  ASSERT_TRUE(client.link->SendTyping());
  for (const auto& m : moves) ASSERT_TRUE(client.link->SendGame(m));
  ASSERT_TRUE(client.link->SendChat("a"));
  ASSERT_TRUE(client.link->SendChat("bc"));
  AwaitMarker(client, server);
  std::vector<std::string> expected;
  for (const auto& m : moves) expected.push_back("/hra/" + m);
  expected.push_back("a");
  expected.push_back("bc");
  EXPECT_EQ(server.Take(), expected);
  EXPECT_TRUE(server.link->TakeTypingNotice());
}

TEST_F(Pair, DisconnectTellsThePeer) {
  server.Take();
  client.link->Disconnect();
  EXPECT_EQ(client.link->RoleText(), "");
  EXPECT_FALSE(client.link->connected.load());
  EXPECT_FALSE(client.link->SendChat("too late"));

  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty() || server.broken > 0; }));
  PollAgain(server);
  EXPECT_EQ(server.Take(), std::vector<std::string>{"/odp/"});
  EXPECT_EQ(server.broken, 0) << "\"/odp/\" is the opponent's disconnect, not a broken connection";
  EXPECT_EQ(server.link->RoleText(), "");
  EXPECT_FALSE(server.link->SendGame("0005"));
}

TEST_F(Pair, PeerThatJustClosesIsABrokenConnectionReportedOnce) {
  client.Take();
  server.link.reset();  // the program goes away without "/odp/"
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.broken > 0; }));
  PollAgain(client);
  EXPECT_EQ(client.broken, 1);
  EXPECT_EQ(client.notUnderstood, 0);
  EXPECT_TRUE(client.Take().empty());
  EXPECT_EQ(client.link->RoleText(), "");
}

TEST_F(Pair, SecondClientIsRefused) {
  TSocket second;
  EXPECT_FALSE(RawConnect(second, port));
  EXPECT_EQ(second.LastError(), ECONNREFUSED);
  // The first connection goes on.
  ASSERT_TRUE(client.link->SendChat("still here"));
  ASSERT_TRUE(
      PollUntil({&server}, [&] { return !server.texts.empty() && server.texts.back() == "still here"; }));
}

TEST(Connection, ServerSendsTheKeyFirstAndAnswersTheClientsNick) {
  std::uint16_t port = 0;
  Side server;
  server.link = StartServer("Alice", port);
  ASSERT_TRUE(server.link);
  TSocket raw;
  ASSERT_TRUE(RawConnect(raw, port));

  const std::string key = ReadAtLeast(raw, kWrappedKeyLength);
  ASSERT_EQ(key, server.link->wrappedKey);
  ASSERT_TRUE(IsWrappedConnectionKey(key));
  server.Poll();
  // The server speaks only after the client's nick: what it sends next is
  // read below as its answer and nothing else.
  EXPECT_FALSE(raw.CanRead(0)) << "the server speaks only after the client's nick";
  EXPECT_FALSE(server.link->connected.load()) << "no opponent before its nick";

  ASSERT_TRUE(raw.Send(EncodeMessage(key, kNickTag, "Bob"), 1000));
  ASSERT_TRUE(WaitUntil([&] { return server.link->connected.load(std::memory_order_acquire); }));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  EXPECT_EQ(server.Take(), std::vector<std::string>{"/nck/Bob"});
  EXPECT_EQ(server.link->opponentNick, "Bob");
  const std::string reply = ReadAtLeast(raw, 12);
  EXPECT_EQ(DecodeMessage(key, reply), "/nck/Alice");

  // A second nick is ignored and not answered.
  ASSERT_TRUE(raw.Send(EncodeMessage(key, kNickTag, "Mallory"), 1000));
  ASSERT_TRUE(raw.Send(EncodeMessage(key, kChatTag, "ping"), 1000));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  EXPECT_EQ(server.Take(), std::vector<std::string>{"ping"});
  EXPECT_EQ(server.link->opponentNick, "Bob");
  // Nothing answered the second nick: the next thing the server sends is
  // the whole of what the client reads.
  ASSERT_TRUE(server.link->SendChat(std::string(kMarker)));
  const std::string marker = EncodeMessage(key, kChatTag, kMarker);
  EXPECT_EQ(ReadAtLeast(raw, marker.size()), marker);
}

// A bare server socket for a connection object to join.
class BareServer : public ::testing::Test {
 protected:
  // `keyOffersUpgrade`: a server of the envelope alone whose key happens to
  // look like an offer of the upgrade (one key in 65536).
  explicit BareServer(bool keyOffersUpgrade = false)
      : key(WrapConnectionKey(keyOffersUpgrade ? MakeUpgradeOfferingKey() : MakeConnectionKey())) {}
  void SetUp() override {
    ASSERT_TRUE(listener.Create());
    ASSERT_TRUE(listener.Bind(kLocal, 0));
    ASSERT_TRUE(listener.Listen(4));
    port = listener.LocalPort();
    client.link = std::make_unique<TConnection>(true, "Klient", "Bob", std::to_string(port), kLocal);
    client.link->times = Times();
    client.link->Start();
    ASSERT_TRUE(listener.Accept(peer, 10000));
    ASSERT_TRUE(WaitUntil([&] { return client.link->connected.load(std::memory_order_acquire); }));
  }
  // Sends the key and reads the client's nick, ignoring its announcement
  // of the upgrade as a server of the envelope alone does.
  void Handshake() {
    ASSERT_TRUE(peer.Send(key, 1000));
    // A key that offers nothing: the nick comes at once, with no
    // announcement before it.
    std::string first;
    ASSERT_TRUE(PollUntil({&client}, [&] {
      if (peer.CanRead(0)) first += peer.ReadWaiting(1 << 20);
      return !first.empty();
    }));
    splitter.Feed(first, Clock::now());
    std::vector<std::string> plain;
    ASSERT_TRUE(PollUntil({&client}, [&] {
      plain = ReadPlain(plain);
      return !plain.empty();
    }));
    EXPECT_EQ(plain, std::vector<std::string>{"/nck/Bob"});
  }
  // The peer sends the marker and the client is polled until it arrives; it
  // is taken off again (see AwaitMarker).
  void AwaitMarkerFromPeer() {
    ASSERT_TRUE(peer.Send(EncodeMessage(key, kChatTag, kMarker), 1000));
    ASSERT_TRUE(
        PollUntil({&client}, [&] { return !client.texts.empty() && client.texts.back() == kMarker; }));
    client.texts.pop_back();
    client.messages.pop_back();
  }
  // What the peer has read so far added to `plain`, without the messages of
  // the upgrade (their tag is unknown to the envelope).
  std::vector<std::string> ReadPlain(std::vector<std::string> plain) {
    if (peer.CanRead(0)) splitter.Feed(peer.ReadWaiting(1 << 20), Clock::now());
    for (const std::string& chunk : splitter.Take(Clock::now() + 1s)) {
      std::string text = DecodeMessage(key, chunk);
      if (text.rfind(kSecureTag, 0) != 0) plain.push_back(std::move(text));
    }
    return plain;
  }

  // The client's wait for an answer to its announcement, shortened: this
  // server never answers.
  virtual TLinkTimes Times() const {
    TLinkTimes times;
    times.answerWaitMs = 100;
    return times;
  }

  const std::string key;
  TMessageSplitter splitter{key};
  TSocket listener, peer;
  std::uint16_t port = 0;
  Side client;
};

class LuckyBareServer : public BareServer {
 protected:
  LuckyBareServer() : BareServer(true) {}
};

TEST_F(BareServer, ClientAnswersTheKeyWithItsNick) {
  Handshake();
  EXPECT_EQ(client.link->wrappedKey, key);
  EXPECT_TRUE(client.link->opponentNick.empty());
  ASSERT_TRUE(peer.Send(EncodeMessage(key, kNickTag, "Alice"), 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.texts.empty(); }));
  EXPECT_EQ(client.Take(), std::vector<std::string>{"/nck/Alice"});
  EXPECT_EQ(client.link->opponentNick, "Alice");
  // The client answers the key only: the next thing it sends is all the peer reads.
  ASSERT_TRUE(client.link->SendChat(std::string(kMarker)));
  std::vector<std::string> plain;
  ASSERT_TRUE(PollUntil({&client}, [&] {
    plain = ReadPlain(plain);
    return !plain.empty();
  }));
  EXPECT_EQ(plain, std::vector<std::string>{"/cht/" + std::string(kMarker)})
      << "the client answers the key only";
}

// A server that lets somebody else in in our place closes after its key,
// before its nick: the client can tell the player so; after the nick, a
// close is a link that broke.
TEST_F(BareServer, AServerThatClosesBeforeItsNickIsToldApart) {
  Handshake();
  peer.Close();
  TPollResult result;
  ASSERT_TRUE(WaitUntil([&] {
    result = client.link->Poll();
    return result.broken;
  }));
  EXPECT_TRUE(result.closedBeforeNick);
  EXPECT_FALSE(result.noAnswer);
}

TEST_F(BareServer, KeyAndFirstMessageInOneWrite) {
  ASSERT_TRUE(peer.Send(key + EncodeMessage(key, kNickTag, "Alice"), 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.texts.empty(); }));
  EXPECT_EQ(client.Take(), std::vector<std::string>{"/nck/Alice"});
  EXPECT_EQ(client.link->wrappedKey, key);
}

TEST_F(BareServer, LongMessageWrittenInPiecesArrivesOnceWhole) {
  Handshake();
  const std::string text = "/cht/" + std::string(580, 'x') + "koniec";
  const std::string message = EncodeMessage(key, "", text);
  ASSERT_EQ(message.size() % 4, 0u);
  for (std::size_t at = 0; at < message.size(); at += 300) {
    ASSERT_TRUE(peer.Send(message.substr(at, 300), 1000));
    client.Poll();
    std::this_thread::sleep_for(3ms);
    EXPECT_TRUE(client.texts.empty()) << "handed on before it was whole";
  }
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.texts.empty(); }));
  AwaitMarkerFromPeer();
  EXPECT_EQ(client.Take(), std::vector<std::string>{text.substr(5)});
}

TEST_F(BareServer, NickIsOneLineOfAtMostTwentyBytes) {
  ASSERT_TRUE(peer.Send(key, 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.link->wrappedKey.empty(); }));
  // Control characters go, and the cut does not split the "é" at bytes 20-21.
  ASSERT_TRUE(peer.Send(EncodeMessage(key, kNickTag,
                                      "Al\nice\x7f\x1b[31m\xc2\x85"
                                      "abcdefghijé!"),
                        1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.messages.empty(); }));
  EXPECT_EQ(client.link->opponentNick, "Alice[31mabcdefghij");
  EXPECT_EQ(client.messages[0], (TReceived{TMessageKind::Nick, "Alice[31mabcdefghij"}));
}

TEST_F(BareServer, BadKeyBreaksTheConnection) {
  // Wrapped under another passphrase: looks like a key but is none of ours.
  ASSERT_TRUE(
      peer.Send(EncodeMessage(WrapConnectionKey(MakeConnectionKey()), "", MakeConnectionKey()), 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.broken > 0; }));
  EXPECT_EQ(client.notUnderstood, 1) << "another passphrase, not a plain broken link";
  EXPECT_EQ(client.link->RoleText(), "");
  EXPECT_TRUE(client.link->wrappedKey.empty());
  EXPECT_TRUE(client.texts.empty());
}

TEST_F(BareServer, ShortKeyBreaksTheConnection) {
  ASSERT_TRUE(peer.Send(key.substr(0, 50), 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.broken > 0; }));
  PollAgain(client);
  EXPECT_EQ(client.broken, 1);
  EXPECT_TRUE(client.link->wrappedKey.empty());
}

TEST_F(BareServer, NoiseFloodNeitherStopsNorStallsTheLink) {
  Handshake();
  // Far more than the receiver keeps, then a proper message.
  const std::string noise(200 * 1024, 'A');
  for (std::size_t at = 0; at < noise.size(); at += 16384) {
    ASSERT_TRUE(peer.Send(noise.substr(at, 16384), 5000));
    client.Poll();
  }
  ASSERT_TRUE(peer.Send(EncodeMessage(key, kChatTag, "still talking"), 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.texts.empty(); }));
  AwaitMarkerFromPeer();
  EXPECT_EQ(client.Take(), std::vector<std::string>{"still talking"});
  EXPECT_EQ(client.broken, 0);
}

TEST_F(BareServer, PeerClosingMidMessageIsReportedOnce) {
  Handshake();
  ASSERT_TRUE(peer.Send(EncodeMessage(key, kChatTag, "cut off in the middle").substr(0, 12), 1000));
  client.Poll();
  peer.Close();
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.broken > 0; }));
  PollAgain(client);
  EXPECT_EQ(client.broken, 1);
  EXPECT_EQ(client.link->RoleText(), "");
}

TEST(Connection, CancellingAWaitingServerClosesThePort) {
  for (bool byDisconnect : {true, false}) {
    std::uint16_t port = 0;
    auto server = StartServer("Alice", port);
    ASSERT_TRUE(server);
    if (byDisconnect) {
      server->Disconnect();  // the create dialog closing
      EXPECT_TRUE(server->Finished());
      EXPECT_EQ(server->RoleText(), "");
    } else {
      server->Terminate();  // the dialog's cancel, then release
      ASSERT_TRUE(WaitUntil([&] { return server->Finished(); }));
      server.reset();
    }
    if (server) {
      EXPECT_FALSE(server->connected.load());
    }
    TSocket late;
    EXPECT_FALSE(RawConnect(late, port));
    EXPECT_EQ(late.LastError(), ECONNREFUSED);
  }
}

TEST(Connection, FailedAttemptsEmptyTheRole) {
  std::uint16_t busy = 0;
  TSocket holder;
  ASSERT_TRUE(holder.Create());
  ASSERT_TRUE(holder.Bind(kLocal, 0));
  ASSERT_TRUE(holder.Listen(1));
  busy = holder.LocalPort();
  const std::string closed = std::to_string(FreePort());

  const struct {
    const char* what;
    const char* role;
    std::string port;
    const char* ip;
  } cases[] = {
      {"port in use", "Server", std::to_string(busy), kLocal},
      {"connect to a closed port", "Klient", closed, kLocal},
      {"port not a number", "Server", "70x", kLocal},
      {"port out of range", "Klient", "70000", kLocal},
      {"port zero", "Server", "0", kLocal},
      {"empty port", "Klient", "", kLocal},
      {"name that does not resolve", "Klient", closed, "nosuch.invalid"},
      {"address out of range", "Klient", closed, "127.0.0.256"},
  };
  for (const auto& c : cases) {
    TConnection link(false, c.role, "Eva", c.port, c.ip);
    ASSERT_TRUE(WaitUntil([&] { return link.Finished(); })) << c.what;
    EXPECT_EQ(link.RoleText(), "") << c.what;
    EXPECT_FALSE(link.connected.load()) << c.what;
    EXPECT_TRUE(link.Poll().messages.empty()) << c.what;
    EXPECT_FALSE(link.SendChat("x")) << c.what;
  }
}

// A server on "::" listens on both families: a client reaches it by an IPv6
// address, by a dotted IPv4 address as ever, and by a host name.
TEST(Connection, DualStackServerTakesClientsOfBothFamiliesAndByName) {
  for (const char* address : {"::1", "127.0.0.1", "localhost"}) {
    const std::uint16_t port = FreePort();
    TConnection server(false, "Server", "Alice", std::to_string(port), "::");
    std::unique_ptr<TConnection> client;
    // Retried while the server is between bind and listen.
    ASSERT_TRUE(WaitUntil([&] {
      client = std::make_unique<TConnection>(false, "Klient", "Bob", std::to_string(port), address);
      client->WaitForWorker();
      return client->connected.load();
    })) << address
        << ": " << client->socket.LastError();
    EXPECT_FALSE(client->nameNotFound);
    ASSERT_TRUE(WaitUntil([&] {
      server.Poll();
      client->Poll();
      return server.opponentNick == "Bob" && client->opponentNick == "Alice";
    })) << address;
    ASSERT_TRUE(client->SendChat(address));
    std::vector<TReceived> got;
    ASSERT_TRUE(WaitUntil([&] {
      for (TReceived& message : server.Poll().messages) got.push_back(message);
      return !got.empty();
    })) << address;
    EXPECT_EQ(got.front().text, address);
  }
}

// A name that cannot be looked up ends the attempt within the time limit,
// marked so that the join dialog can say why.
TEST(Connection, NameThatDoesNotResolveIsReportedAsSuch) {
  TConnection client(true, "Klient", "Bob", std::to_string(FreePort()), "nosuch.invalid");
  client.resolveTimeoutMs = 2000;
  client.Start();
  ASSERT_TRUE(WaitUntil([&] { return client.Finished(); }, 10s));
  EXPECT_EQ(client.RoleText(), "");
  EXPECT_FALSE(client.connected.load());
  EXPECT_TRUE(client.nameNotFound);
}

// A port whose accept queue is full, so that a further connect stays pending.
struct FullBacklog {
  TSocket listener;
  std::vector<std::unique_ptr<TSocket>> fillers;
  std::uint16_t port = 0;

  bool Make() {
    if (!listener.Create() || !listener.Bind(kLocal, 0) || !listener.Listen(0)) return false;
    port = listener.LocalPort();
    for (int i = 0; i < 16; ++i) {
      auto s = std::make_unique<TSocket>();
      s->Create();
      const bool through = s->Connect(kLocal, port, 300);
      fillers.push_back(std::move(s));
      if (!through && fillers.back()->LastError() == ETIMEDOUT) return true;
    }
    return false;
  }
};

TEST(Connection, PendingConnectEndsWhenCancelled) {
  FullBacklog full;
  if (!full.Make()) GTEST_SKIP() << "no pending connect could be made on this system";
  TConnection client(false, "Klient", "Bob", std::to_string(full.port), kLocal);
  PollFor({}, 200ms);
  ASSERT_FALSE(client.Finished()) << "the connect should still be pending";
  client.Terminate();
  ASSERT_TRUE(WaitUntil([&] { return client.Finished(); }, 5s));
  EXPECT_FALSE(client.connected.load());
}

TEST(Connection, PendingConnectTimesOut) {
  FullBacklog full;
  if (!full.Make()) GTEST_SKIP() << "no pending connect could be made on this system";
  TConnection client(true, "Klient", "Bob", std::to_string(full.port), kLocal);
  client.connectTimeoutMs = 300;
  client.Start();
  ASSERT_TRUE(WaitUntil([&] { return client.Finished(); }));
  EXPECT_FALSE(client.connected.load());
  EXPECT_EQ(client.RoleText(), "");
  EXPECT_EQ(client.socket.LastError(), ETIMEDOUT);
}

// ---- Handshake deadlines ----

namespace {

// Bob joins Alice's server on `port`: each has the other's nick.
void JoinAsBob(Side& server, Side& client, std::uint16_t port) {
  client.link = StartClient("Bob", port);
  ASSERT_TRUE(client.link);
  ASSERT_TRUE(PollUntil({&server, &client}, [&] {
    return !server.link->opponentNick.empty() && !client.link->opponentNick.empty();
  }));
  EXPECT_EQ(server.Take(), std::vector<std::string>{"/nck/Bob"});
  EXPECT_EQ(client.Take(), std::vector<std::string>{"/nck/Alice"});
}

// What a connector does that never becomes the server's client.
enum class TIntruder { Silent, ClosesAtOnce, SendsNoise };

}  // namespace

TEST(Handshake, ConnectorsWithoutANickAreDroppedAndTheRealClientGetsIn) {
  const struct {
    const char* what;
    TIntruder intruder;
    int handshakeMs;
    bool waitForDrop;  // the real client comes only after the intruder is gone
  } cases[] = {
      {"silent connector, dropped at the deadline", TIntruder::Silent, 300, true},
      {"connect-and-close (a port scan)", TIntruder::ClosesAtOnce, 10000, false},
      {"noise instead of a nick, dropped at the deadline", TIntruder::SendsNoise, 300, true},
      {"silent connector still waiting when the player comes", TIntruder::Silent, 10000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint16_t port = 0;
    TLinkTimes times;
    times.handshakeMs = c.handshakeMs;
    Side server;
    server.link = StartServer("Alice", port, times);
    ASSERT_TRUE(server.link);

    TSocket intruder;
    ASSERT_TRUE(RawConnect(intruder, port));
    if (c.intruder == TIntruder::ClosesAtOnce) {
      intruder.Close();
    } else {
      EXPECT_EQ(ReadAtLeast(intruder, kWrappedKeyLength), server.link->wrappedKey);
      if (c.intruder == TIntruder::SendsNoise) {
        ASSERT_TRUE(intruder.Send(std::string(200, 'Q'), 1000));
      }
    }
    if (c.waitForDrop) {
      // The server closes the intruder's connection and says nothing more.
      EXPECT_EQ(ReadAtLeast(intruder, kWrappedKeyLength + 1), "");
      EXPECT_TRUE(intruder.PeerClosed());
    }
    PollFor({&server}, 50ms);
    EXPECT_FALSE(server.link->connected.load()) << "no opponent before a nick";
    EXPECT_EQ(server.link->RoleText(), "Server") << "the server goes on listening";
    EXPECT_TRUE(server.messages.empty());

    Side client;
    JoinAsBob(server, client, port);
    if (HasFatalFailure()) return;
    EXPECT_EQ(server.broken + client.broken, 0);
    if (c.intruder != TIntruder::ClosesAtOnce) {
      // The place is taken: an intruder still waiting is sent away.
      ReadAtLeast(intruder, 1 << 20);
      EXPECT_TRUE(intruder.PeerClosed());
    }
  }
}

// More silent connectors than the server has places, from another address
// or from the player's own, long before any of them times out: the player
// still gets in at once.
TEST(Handshake, ACrowdOfSilentConnectorsKeepsNoPlayerOut) {
  for (const char* from : {"127.0.0.2", kLocal}) {
    SCOPED_TRACE(from);
    std::uint16_t port = 0;
    TLinkTimes times;
    times.handshakeMs = 60000;
    Side server;
    server.link = StartServer("Alice", port, times);
    ASSERT_TRUE(server.link);
    std::vector<std::unique_ptr<TSocket>> crowd;
    for (std::size_t i = 0; i < 2 * TConnection::kMaxWaitingConnectors + 1; ++i) {
      auto& intruder = crowd.emplace_back(std::make_unique<TSocket>());
      ASSERT_TRUE(intruder->Create());
      ASSERT_TRUE(intruder->Bind(from, 0));
      ASSERT_TRUE(intruder->Connect(kLocal, port, 5000));
      // Each one is taken in: the key comes at once.
      EXPECT_EQ(ReadAtLeast(*intruder, kWrappedKeyLength), server.link->wrappedKey);
    }
    Side client;
    JoinAsBob(server, client, port);
  }
}

// A bare server that never sends the key, to a client that waits 300 ms.
class SilentServer : public BareServer {
 protected:
  TLinkTimes Times() const override {
    TLinkTimes times = BareServer::Times();
    times.handshakeMs = 300;
    return times;
  }
};

TEST_F(SilentServer, ClientWithoutAKeyGivesUpAndSaysTheServerDidNotAnswer) {
  ASSERT_TRUE(client.link->SendChat("anyone there?"));
  PollFor({&client}, 100ms);
  EXPECT_EQ(client.broken, 0) << "given up before the deadline";
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.broken > 0; }));
  PollAgain(client);
  EXPECT_EQ(client.broken, 1);
  EXPECT_EQ(client.noAnswer, 1);
  EXPECT_EQ(client.notUnderstood, 0);
  EXPECT_EQ(client.link->RoleText(), "");
  EXPECT_EQ(ReadAtLeast(peer, 1), "") << "nothing was sent without a key, not even \"/odp/\"";
}

TEST_F(BareServer, MessagesSentBeforeTheKeyGoOutRightAfterTheNick) {
  ASSERT_TRUE(client.link->SendChat("early bird"));
  EXPECT_FALSE(client.link->SendTyping()) << "a typing notice is not worth holding";
  ASSERT_TRUE(client.link->SendGame("9000"));
  client.Poll();
  // (Anything sent now would come before the nick read below.)
  EXPECT_FALSE(peer.CanRead(0)) << "nothing can be enciphered before the key";

  ASSERT_TRUE(peer.Send(key, 1000));
  std::vector<std::string> plain;
  ASSERT_TRUE(PollUntil({&client}, [&] {
    plain = ReadPlain(plain);
    return plain.size() >= 3;
  }));
  EXPECT_EQ(plain, (std::vector<std::string>{"/nck/Bob", "/cht/early bird", "/hra/9000"}));
}

// ---- A peer that stops reading ----

// A bare server that reads the client's nick and then nothing more, to a
// client that gives such a peer 500 ms.
class StalledPeer : public BareServer {
 protected:
  TLinkTimes Times() const override {
    TLinkTimes times = BareServer::Times();
    times.stallMs = 500;
    return times;
  }
  // Sends chats until the system's buffers are full and the link's own
  // queue holds bytes; false if that never happens.
  bool FillBuffers() {
    for (int i = 0; i < 100000; ++i) {
      const auto start = Clock::now();
      if (!client.link->SendChat(chat)) return false;
      longestSend = std::max(longestSend, Clock::now() - start);
      if (client.link->WantsWrite()) return true;
    }
    return false;
  }

  const std::string chat = std::string(600, 'z');
  Clock::duration longestSend{};
};

TEST_F(StalledPeer, SendsDoNotWaitAndTheLinkBreaksOnceTheStallTimePasses) {
  Handshake();
  ASSERT_TRUE(FillBuffers());
  // The queue grows while every send returns at once.
  const std::size_t queued = client.link->QueuedBytes();
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(client.link->SendChat(chat));
  EXPECT_GT(client.link->QueuedBytes(), queued);
  client.Poll();
  EXPECT_EQ(client.broken, 0) << "broken before the stall time";
  std::cout << "longest send while the peer did not read: "
            << std::chrono::duration_cast<std::chrono::microseconds>(longestSend).count() << " us\n";

  // The player goes on typing; the peer still reads nothing.
  ASSERT_TRUE(PollUntil({&client}, [&] {
    if (client.broken == 0) client.link->SendTyping();
    return client.broken > 0;
  }));
  EXPECT_EQ(client.noAnswer + client.notUnderstood, 0);
  EXPECT_EQ(client.broken, 1);
  EXPECT_EQ(client.link->RoleText(), "");
  EXPECT_EQ(client.link->QueuedBytes(), 0u);
}

TEST_F(StalledPeer, QueueDrainsOnceThePeerReadsAgain) {
  Handshake();
  ASSERT_TRUE(FillBuffers());
  ASSERT_TRUE(client.link->SendChat("the last one"));
  // The peer reads everything, well within the stall time of each step.
  std::string last;
  ASSERT_TRUE(PollUntil({&client}, [&] {
    while (peer.CanRead(0)) splitter.Feed(peer.ReadWaiting(1 << 20), Clock::now());
    for (const std::string& chunk : splitter.Take(Clock::now() + 1s)) last = DecodeMessage(key, chunk);
    return last == "/cht/the last one";
  }));
  EXPECT_FALSE(client.link->WantsWrite());
  EXPECT_EQ(client.broken, 0);
}

TEST_F(BareServer, QueueOverTheLimitBreaksTheLinkAtTheNextPoll) {
  Handshake();
  const std::string chat(600, 'z');
  int sends = 0;
  while (client.link->SendChat(chat)) ASSERT_LT(++sends, 1000000) << "the queue has no limit";
  EXPECT_FALSE(client.link->SendGame("0005")) << "nothing more is taken";
  client.Poll();
  EXPECT_EQ(client.broken, 1);
  EXPECT_EQ(client.link->RoleText(), "");
}

// ---- A link that goes silently dead ----

namespace {

// Two private network namespaces joined by a veth pair, 10.231.0.1 and
// 10.231.0.2, made with ip(8) and removed again; a thread enters one for the
// sockets it (and the threads it starts) creates. Needs root, ip and nft.
class TwoHosts {
 public:
  static constexpr const char* kServerAddress = "10.231.0.1";

  TwoHosts() {
    const std::string id = std::to_string(getpid());
    a_ = "morvane-a-" + id;
    b_ = "morvane-b-" + id;
    const std::string va = "mva" + id, vb = "mvb" + id;
    ok_ = Run("ip netns add " + a_) && Run("ip netns add " + b_) &&
          Run("ip link add " + va + " type veth peer name " + vb) &&
          Run("ip link set " + va + " netns " + a_) && Run("ip link set " + vb + " netns " + b_) &&
          Run("ip -n " + a_ + " addr add 10.231.0.1/24 dev " + va) &&
          Run("ip -n " + b_ + " addr add 10.231.0.2/24 dev " + vb) &&
          Run("ip -n " + a_ + " link set " + va + " up") && Run("ip -n " + b_ + " link set " + vb + " up") &&
          Run("ip -n " + a_ + " link set lo up") && Run("ip -n " + b_ + " link set lo up");
  }
  ~TwoHosts() {
    Run("ip netns del " + a_ + " 2>/dev/null");
    Run("ip netns del " + b_ + " 2>/dev/null");
  }
  bool Ok() const { return ok_; }

  // Runs `make` with this thread inside host A or B, then comes back.
  template <typename F>
  bool Inside(bool hostA, F make) {
    const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = open(("/var/run/netns/" + (hostA ? a_ : b_)).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = home >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0;
    if (entered) make();
    const bool back = home >= 0 && setns(home, CLONE_NEWNET) == 0;
    for (int fd : {home, there})
      if (fd >= 0) close(fd);
    return entered && back;
  }

  // Host B drops every packet, in and out, as a dead Wi-Fi would.
  bool PullTheCable() {
    return Run("ip netns exec " + b_ +
               " nft 'add table inet morvane_drop; "
               "add chain inet morvane_drop in { type filter hook input priority 0; policy drop; }; "
               "add chain inet morvane_drop out { type filter hook output priority 0; policy drop; }'");
  }

  // Host B drops the first packet that arrives with exactly `ipLength`
  // bytes from the server's `port`; the server's system sends it again. (A
  // quota counts the packet before it decides: one packet fits in it, two
  // do not.)
  bool LoseOneSegment(std::uint16_t port, int ipLength) {
    return Run("ip netns exec " + b_ + " nft 'add table inet morvane_lose; " +
               "add chain inet morvane_lose in { type filter hook input priority 0; }; " +
               "add rule inet morvane_lose in tcp sport " + std::to_string(port) + " ip length " +
               std::to_string(ipLength) + " quota until " + std::to_string(ipLength + ipLength / 2) +
               " bytes counter drop'");
  }
  // How many packets the rule of LoseOneSegment dropped.
  int SegmentsLost() const {
    const std::string out = Output("ip netns exec " + b_ + " nft list table inet morvane_lose");
    const std::size_t at = out.find("counter packets ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 16);
  }

  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
  static std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
      ::pclose(pipe);
    }
    return out;
  }

 private:
  std::string a_, b_;
  bool ok_ = false;
};

}  // namespace

TEST(LostSegment, TheHostsAnswerSentAgainStillGivesASecureLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for private network namespaces";
  if (!TwoHosts::Run("command -v ip >/dev/null && command -v nft >/dev/null"))
    GTEST_SKIP() << "needs ip (iproute2) and nft (nftables)";
  TwoHosts hosts;
  if (!hosts.Ok()) GTEST_SKIP() << "no network namespaces could be made here";
  // The answer is 96 bytes of payload: with IPv4's 20 header bytes and
  // TCP's 32 (timestamps on), 148 on the wire. The system sends it again
  // after its retransmission time, which once was more than the joiner's
  // wait for it.
  ASSERT_TRUE(hosts.LoseOneSegment(7077, 148));
  Side server, client;
  ASSERT_TRUE(hosts.Inside(true, [&] {
    server.link = std::make_unique<TConnection>(true, "Server", "Alice", "7077", "0.0.0.0");
    server.link->Start();
  }));
  ASSERT_TRUE(test_ports::WaitListening(*server.link));
  ASSERT_TRUE(hosts.Inside(false, [&] {
    client.link = std::make_unique<TConnection>(true, "Klient", "Bob", "7077", TwoHosts::kServerAddress);
    client.link->Start();
  }));
  ASSERT_TRUE(PollUntil({&server, &client}, [&] {
    return !server.link->opponentNick.empty() && !client.link->opponentNick.empty();
  }));
  EXPECT_EQ(hosts.SegmentsLost(), 1);
  EXPECT_EQ(server.link->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(client.link->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(server.link->LinkCode(), client.link->LinkCode());
}

TEST(DroppedLink, IsSeenAsBrokenOnBothSides) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for private network namespaces";
  if (!TwoHosts::Run("command -v ip >/dev/null && command -v nft >/dev/null"))
    GTEST_SKIP() << "needs ip (iproute2) and nft (nftables)";
  // Short times, so that the test does not wait the program's half minute;
  // the mechanism is the same. MORVANE_PROGRAM_LINK_TIMES=1 runs it with the
  // program's own times.
  TLinkTimes times;
  const bool programTimes = std::getenv("MORVANE_PROGRAM_LINK_TIMES") != nullptr;
  if (!programTimes) {
    times.keepAliveIdleS = 1;
    times.keepAliveIntervalS = 1;
    times.keepAliveCount = 2;
    times.userTimeoutMs = 3000;
  }
  const struct {
    const char* what;
    bool clientSends;  // unacknowledged bytes (user time-out) or a quiet link (keepalive)
  } cases[] = {{"quiet link", false}, {"a chat sent into the void", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TwoHosts hosts;
    if (!hosts.Ok()) GTEST_SKIP() << "no network namespaces could be made here";
    Side server, client;
    ASSERT_TRUE(hosts.Inside(true, [&] {
      server.link = std::make_unique<TConnection>(true, "Server", "Alice", "7077", "0.0.0.0");
      server.link->times = times;
      server.link->Start();
    }));
    ASSERT_TRUE(test_ports::WaitListening(*server.link));
    ASSERT_TRUE(hosts.Inside(false, [&] {
      client.link = std::make_unique<TConnection>(true, "Klient", "Bob", "7077", TwoHosts::kServerAddress);
      client.link->times = times;
      client.link->Start();
    }));
    ASSERT_TRUE(PollUntil({&server, &client}, [&] {
      return !server.link->opponentNick.empty() && !client.link->opponentNick.empty();
    }));

    ASSERT_TRUE(hosts.PullTheCable());
    const auto pulled = Clock::now();
    if (c.clientSends) {
      ASSERT_TRUE(client.link->SendChat("hello?"));
    }
    ASSERT_TRUE(PollUntil(
        {&server, &client}, [&] { return server.broken > 0 && client.broken > 0; },
        programTimes ? 60s : 30s));
    std::cout << c.what << ": both sides saw the link lost after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pulled).count()
              << " ms\n";
    EXPECT_EQ(server.broken, 1);
    EXPECT_EQ(client.broken, 1);
    EXPECT_EQ(server.notUnderstood + client.notUnderstood + server.noAnswer + client.noAnswer, 0);
    EXPECT_TRUE(server.messages.size() <= 1 && client.messages.size() <= 1) << "nothing but the nicks came";
  }
}

// ---- The upgrade with a peer of the envelope alone ----

TEST_F(LuckyBareServer, ClientAnnouncesAloneAndGoesOnInTheEnvelopeWhenNoAnswerComes) {
  client.link->times.answerWaitMs = 400;
  ASSERT_TRUE(peer.Send(key, 1000));
  // The announcement comes alone: one whole envelope message that a server
  // of the envelope alone ignores, and nothing after it for the wait.
  std::string announcement;
  ASSERT_TRUE(PollUntil({&client}, [&] {
    if (peer.CanRead(0)) announcement += peer.ReadWaiting(1 << 16);
    return announcement.size() >= 96;
  }));
  ASSERT_EQ(announcement.size(), 96u);
  EXPECT_EQ(DecodeMessage(key, announcement).substr(0, 7), "/zab/A2");
  EXPECT_EQ(InterpretChunk(announcement, key, false, true).message.kind, TMessageKind::Ignored);
  ASSERT_TRUE(client.link->SendChat("said during the wait"));
  client.Poll();
  // (Anything sent during the wait would come before the nick read below.)
  EXPECT_FALSE(peer.CanRead(0)) << "nothing may follow the announcement during the wait";
  EXPECT_EQ(client.link->Protection(), TLinkProtection::Pending);

  // The wait runs out: the nick, then what was said meanwhile, as ever.
  std::vector<std::string> plain;
  ASSERT_TRUE(PollUntil({&client}, [&] {
    plain = ReadPlain(plain);
    return plain.size() >= 2;
  }));
  EXPECT_EQ(plain, (std::vector<std::string>{"/nck/Bob", "/cht/said during the wait"}));
  EXPECT_EQ(client.link->Protection(), TLinkProtection::NotProtected);
  EXPECT_TRUE(client.link->OfferUnanswered());
  EXPECT_EQ(client.link->LinkCode(), "") << "no code where nothing is sealed";

  ASSERT_TRUE(peer.Send(EncodeMessage(key, kNickTag, "Alice"), 1000));
  ASSERT_TRUE(peer.Send(EncodeMessage(key, kGameTag, "5755tah1e4tah0e2-e4"), 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.texts.size() >= 2; }));
  EXPECT_EQ(client.Take(), (std::vector<std::string>{"/nck/Alice", "/hra/5755tah1e4tah0e2-e4"}));
  ASSERT_TRUE(client.link->SendGame("0005"));
  ASSERT_TRUE(PollUntil({&client}, [&] {
    plain = ReadPlain(plain);
    return plain.size() >= 3;
  }));
  EXPECT_EQ(plain.back(), "/hra/0005");
  EXPECT_EQ(client.broken, 0);
}

TEST(Upgrade, OneSideWithoutItPlaysInTheEnvelopeInBothRoles) {
  for (const bool serverWithout : {true, false}) {
    SCOPED_TRACE(serverWithout ? "server without the upgrade" : "client without the upgrade");
    std::uint16_t port = 0;
    Side server, client;
    // The program's own times: neither side waits for an upgrade the
    // other does not speak, so the link stands within moments.
    const TLinkTimes times;
    server.link = StartServer("Alice", port, times, !serverWithout);
    ASSERT_TRUE(server.link);
    client.link = std::make_unique<TConnection>(true, "Klient", "Bob", std::to_string(port), kLocal);
    client.link->times = times;
    if (!serverWithout) client.link->secureUpgrade = false;
    client.link->Start();
    ASSERT_TRUE(PollUntil(
        {&server, &client},
        [&] { return !server.link->opponentNick.empty() && !client.link->opponentNick.empty(); }, 3s));
    for (Side* side : {&server, &client}) {
      EXPECT_EQ(side->link->Protection(), TLinkProtection::NotProtected);
      EXPECT_EQ(side->link->LinkCode(), "");
      EXPECT_FALSE(side->link->OfferUnanswered());
    }
    EXPECT_EQ(server.Take(), std::vector<std::string>{"/nck/Bob"});
    EXPECT_EQ(client.Take(), std::vector<std::string>{"/nck/Alice"});
    ASSERT_TRUE(client.link->SendChat("hello"));
    ASSERT_TRUE(server.link->SendGame("0005"));
    ASSERT_TRUE(
        PollUntil({&server, &client}, [&] { return !server.texts.empty() && !client.texts.empty(); }));
    EXPECT_EQ(server.Take(), std::vector<std::string>{"hello"});
    EXPECT_EQ(client.Take(), std::vector<std::string>{"/hra/0005"});
  }
}

// ---- Someone on the path ----

namespace {

// A server and a client of ours, the client joining through a relay with
// `filter`, with `times`.
class Relayed : public ::testing::Test {
 protected:
  void Join(relay::TRelay::Filter filter) {
    times.answerWaitMs = 300;
    server.link = StartServer("Alice", serverPort, times);
    ASSERT_TRUE(server.link);
    path = std::make_unique<relay::TRelay>(serverPort, std::move(filter));
    ASSERT_TRUE(path->Start());
    client.link = std::make_unique<TConnection>(true, "Klient", "Bob", std::to_string(path->Port()), kLocal);
    client.link->times = times;
    client.link->Start();
    ASSERT_TRUE(PollUntil({&server, &client}, [&] {
      return !server.link->opponentNick.empty() && !client.link->opponentNick.empty();
    }));
    server.Take();
    client.Take();
    server.messages.clear();
    client.messages.clear();
  }
  // Everything both sides sent, as one capture.
  std::string Capture() const {
    return path->Captured(relay::TDir::ToServer) + path->Captured(relay::TDir::ToClient);
  }

  TLinkTimes times;
  std::uint16_t serverPort = 0;
  Side server, client;
  std::unique_ptr<relay::TRelay> path;
};

}  // namespace

TEST_F(Relayed, PassingBytesThroughTheCodesAgreeAndNothingIsReadable) {
  Join(relay::TRelay::PassThrough);
  EXPECT_EQ(server.link->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(client.link->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(server.link->LinkCode(), client.link->LinkCode());
  ASSERT_TRUE(client.link->SendChat("meet at noon"));
  ASSERT_TRUE(server.link->SendGame("5755tah1e4tah0e2-e4"));
  ASSERT_TRUE(PollUntil({&server, &client}, [&] { return !server.texts.empty() && !client.texts.empty(); }));
  EXPECT_EQ(server.Take(), std::vector<std::string>{"meet at noon"});
  EXPECT_EQ(client.Take(), std::vector<std::string>{"/hra/5755tah1e4tah0e2-e4"});

  // Neither in the bytes nor to someone who knows the network passphrase:
  // what the envelope carries is the upgrade and nothing else.
  const std::string capture = Capture();
  for (const char* text : {"meet at noon", "Alice", "Bob", "e2-e4", "/cht/", "/nck/", "/hra/"})
    EXPECT_EQ(capture.find(text), std::string::npos) << text;
  for (const relay::TDir dir : {relay::TDir::ToServer, relay::TDir::ToClient}) {
    const std::string sent = path->Captured(dir);
    const std::size_t envelope = dir == relay::TDir::ToServer ? 2 * 96 : kWrappedKeyLength + 96;
    TMessageSplitter splitter(dir == relay::TDir::ToServer ? server.link->wrappedKey : std::string());
    splitter.Feed(sent.substr(0, envelope), Clock::now());
    splitter.EndOfStream();
    for (const std::string& chunk : splitter.Take(Clock::now())) {
      if (chunk.size() == kWrappedKeyLength) continue;  // the key itself
      EXPECT_EQ(DecodeMessage(server.link->wrappedKey, chunk).substr(0, 5), kSecureTag);
    }
  }
}

TEST_F(Relayed, AManInTheMiddleGetsTwoDifferentCodes) {
  auto mallory = std::make_shared<relay::TManInTheMiddle>();
  Join(relay::Shared(mallory));
  // Both sides upgraded, each with him; he reads everything, but the
  // codes the players compare differ.
  EXPECT_EQ(server.link->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(client.link->Protection(), TLinkProtection::Secure);
  ASSERT_EQ(mallory->Codes().size(), 2u);
  EXPECT_NE(server.link->LinkCode(), client.link->LinkCode());
  for (const std::string& code : mallory->Codes())
    EXPECT_TRUE(code == server.link->LinkCode() || code == client.link->LinkCode()) << code;
  ASSERT_TRUE(client.link->SendChat("meet at noon"));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  EXPECT_EQ(mallory->Read().back(), "/cht/meet at noon");
}

TEST_F(Relayed, AChangedRecordEndsTheLinkAndNothingOfItIsApplied) {
  for (const bool towardsClient : {true, false}) {
    SCOPED_TRACE(towardsClient ? "a record to the client" : "a record to the server");
    auto flipper =
        std::make_shared<relay::TBitFlipper>(towardsClient ? relay::TDir::ToClient : relay::TDir::ToServer);
    Join(relay::Shared(flipper));
    Side& sender = towardsClient ? server : client;
    Side& receiver = towardsClient ? client : server;
    flipper->armed = true;
    // "Draw refused", which a flipped bit once turned into a draw.
    ASSERT_TRUE(sender.link->SendGame("0006"));
    ASSERT_TRUE(PollUntil({&receiver}, [&] { return receiver.broken > 0; }));
    EXPECT_TRUE(flipper->flipped.load());
    EXPECT_EQ(receiver.tampered, 1);
    EXPECT_TRUE(receiver.messages.empty()) << "nothing of the changed record";
    EXPECT_EQ(receiver.link->RoleText(), "");
    // The receiver sent nothing more, not even "/odp/": the sender sees a
    // broken link.
    ASSERT_TRUE(PollUntil({&sender}, [&] { return sender.broken > 0; }));
    EXPECT_TRUE(sender.messages.empty());
    EXPECT_EQ(sender.tampered, 0);
    path.reset();
    server = {};
    client = {};
  }
}

TEST_F(Relayed, DroppingTheAnnouncementLeavesBothSidesNotProtected) {
  auto dropper = std::make_shared<relay::TAnnouncementDropper>();
  Join(relay::Shared(dropper));
  EXPECT_EQ(dropper->dropped.load(), 96u);
  EXPECT_EQ(server.link->Protection(), TLinkProtection::NotProtected);
  EXPECT_EQ(client.link->Protection(), TLinkProtection::NotProtected);
  // The client knows the server offered the upgrade: someone stopped it.
  EXPECT_TRUE(client.link->OfferUnanswered());
  EXPECT_EQ(server.link->LinkCode(), "");
  EXPECT_EQ(client.link->LinkCode(), "");
  ASSERT_TRUE(client.link->SendChat("still talking"));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  EXPECT_EQ(server.Take(), std::vector<std::string>{"still talking"});
}

TEST_F(Relayed, HeartbeatsKeepAQuietLinkAndSilenceEndsIt) {
  // Shortened, so that liveness shows within a test.
  times.heartbeatMs = 200;
  times.silenceMs = 1000;
  auto cut = std::make_shared<std::atomic<bool>>(false);
  Join([cut](relay::TRelay& relay, relay::TDir dir, std::string bytes) {
    if (!cut->load()) relay.Send(dir, bytes);
  });
  // Quiet for several silence times: the heartbeats carry it.
  PollFor({&server, &client}, 2500ms);
  EXPECT_EQ(server.broken + client.broken, 0);
  // Nothing gets through any more, but neither side's socket fails.
  *cut = true;
  const auto start = Clock::now();
  ASSERT_TRUE(PollUntil({&server, &client}, [&] { return server.broken > 0 && client.broken > 0; }));
  // Counted from the last record that came, a heartbeat time at most before the cut.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(times.silenceMs - times.heartbeatMs) - 50ms);
  EXPECT_EQ(server.messages.size() + client.messages.size(), 0u);
}

TEST_F(Relayed, ASideThatGivesUpASilentLinkDoesNotSayItLeft) {
  times.heartbeatMs = 200;
  times.silenceMs = 1000;
  // Only the client's bytes are lost: the server falls silent for nobody
  // but hears nothing itself.
  auto cut = std::make_shared<std::atomic<bool>>(false);
  Join([cut](relay::TRelay& relay, relay::TDir dir, std::string bytes) {
    if (!cut->load() || dir == relay::TDir::ToClient) relay.Send(dir, bytes);
  });
  *cut = true;
  ASSERT_TRUE(PollUntil({&server}, [&] { return server.broken > 0; }));
  // The client learns that the link is gone, not that its opponent left:
  // a lost link may be restored, a player who leaves has left.
  ASSERT_TRUE(PollUntil({&client}, [&] { return client.broken > 0; }));
  for (const TReceived& message : client.messages) EXPECT_NE(message.kind, TMessageKind::Disconnect);
}

TEST_F(LuckyBareServer, WhatAClientHoldsIsBounded) {
  // Before the key, and again while it waits for an answer to its
  // announcement.
  for (std::size_t i = 0; i < TConnection::kMaxHeldMessages; ++i) ASSERT_TRUE(client.link->SendChat("x"));
  EXPECT_FALSE(client.link->SendChat("one too many"));
  client.link->times.answerWaitMs = 2000;
  ASSERT_TRUE(peer.Send(key, 1000));
  ASSERT_TRUE(PollUntil({&client}, [&] { return !client.link->wrappedKey.empty(); }));
  EXPECT_FALSE(client.link->SendChat("still too many"));
}

TEST_F(Relayed, AnAnswerHeldPastTheWaitIsRefusedNotDowngraded) {
  // The server's answer is held on the path past the client's wait: the
  // client goes on with its nick in the envelope, and the server,
  // which answered an announcement, takes that as tampering and drops the
  // connector (and says so to its player's log).
  times.answerWaitMs = 300;
  server.link = StartServer("Alice", serverPort, times);
  ASSERT_TRUE(server.link);
  // The answer waits on the path until the client has given up on it and
  // sent its nick; then both go on.
  struct THeld {
    std::size_t toClient = 0, toServer = 0;
    std::string answer;
  };
  auto held = std::make_shared<THeld>();
  path = std::make_unique<relay::TRelay>(
      serverPort, [held](relay::TRelay& relay, relay::TDir dir, std::string bytes) {
        if (dir == relay::TDir::ToClient) {
          const std::size_t before = held->toClient;
          held->toClient += bytes.size();
          const std::size_t keyPart =
              before < kWrappedKeyLength ? std::min(bytes.size(), kWrappedKeyLength - before) : 0;
          relay.Send(dir, bytes.substr(0, keyPart));
          held->answer += bytes.substr(keyPart);
          return;
        }
        held->toServer += bytes.size();
        relay.Send(dir, bytes);
        // Past the announcement: the nick of a client whose wait ran out.
        if (held->toServer > 96 && !held->answer.empty())
          relay.Send(relay::TDir::ToClient, std::exchange(held->answer, {}));
      });
  ASSERT_TRUE(path->Start());
  client.link = std::make_unique<TConnection>(true, "Klient", "Bob", std::to_string(path->Port()), kLocal);
  client.link->times = times;
  client.link->Start();
  std::vector<std::string> dropped;
  ASSERT_TRUE(PollUntil({&client}, [&] {
    for (std::string& line : server.link->TakeDroppedConnectors()) dropped.push_back(std::move(line));
    return client.broken > 0 && !dropped.empty();
  }));
  EXPECT_TRUE(server.link->opponentNick.empty());
  EXPECT_FALSE(server.link->connected.load());
  EXPECT_NE(dropped.front().find("old format"), std::string::npos) << dropped.front();
}

TEST_F(Relayed, SomeoneWhoStripsTheUpgradeLeavesALinkWithoutACode) {
  // He knows the shared passphrase and gives the client a key of his own:
  // both sides see a peer of the envelope alone, and neither shows a code
  // that could pass for a secure one.
  auto stripper = std::make_shared<relay::TUpgradeStripper>();
  Join(relay::Shared(stripper));
  for (Side* side : {&server, &client}) {
    EXPECT_EQ(side->link->Protection(), TLinkProtection::NotProtected);
    EXPECT_EQ(side->link->LinkCode(), "");
    EXPECT_TRUE(side->link->PeerIdentity().empty());
  }
  ASSERT_TRUE(client.link->SendChat("read me"));
  ASSERT_TRUE(PollUntil({&server}, [&] { return !server.texts.empty(); }));
  const std::lock_guard lock(stripper->mutex);
  EXPECT_EQ(stripper->read.back(), "/cht/read me");
}
