// What the tests of links over ICE share: waiting for a link's status, the
// exchange of the two codes, and carrying bytes through a stream.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "../WaitFor.h"
#include "net/Connection.h"
#include "net/IceLink.h"

namespace ice_test {

using namespace std::chrono_literals;

inline std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The status once `done` holds for it (or the last one seen).
inline TIceStatus AwaitStatus(TIceLink& link, const std::function<bool(const TIceStatus&)>& done,
                              std::chrono::milliseconds limit = 10s) {
  TIceStatus status = link.Status();
  test_wait::WaitFor(
      [&] {
        status = link.Status();
        return done(status);
      },
      limit);
  return status;
}

inline bool HasCode(const TIceStatus& status) {
  return !status.localCode.empty() || status.phase == TIcePhase::Failed;
}
inline bool Settled(const TIceStatus& status) {
  return status.phase == TIcePhase::Connected || status.phase == TIcePhase::Failed;
}

// The host's invitation goes to the joiner and its answer back, as two
// players pass them on. False (with the test failed) when a code is
// missing or refused.
inline bool ExchangeCodes(TIceLink& host, TIceLink& joiner) {
  const TIceStatus invitation = AwaitStatus(host, HasCode);
  if (!invitation.localCode.starts_with("MRV-INV1-")) {
    ADD_FAILURE() << "no invitation, failure " << static_cast<int>(invitation.failure);
    return false;
  }
  if (joiner.TakeRemoteCode(invitation.localCode, Now()) != TOfferRefusal::None) {
    ADD_FAILURE() << "the invitation was refused";
    return false;
  }
  const TIceStatus answer = AwaitStatus(joiner, HasCode);
  // A joiner that knows at once that no path can exist may have failed
  // before its answer was ready: then the host has nothing to take.
  if (answer.phase == TIcePhase::Failed && answer.localCode.empty()) return true;
  if (!answer.localCode.starts_with("MRV-ANS1-")) {
    ADD_FAILURE() << "no answer";
    return false;
  }
  if (host.TakeRemoteCode(answer.localCode, Now()) != TOfferRefusal::None) {
    ADD_FAILURE() << "the answer was refused";
    return false;
  }
  return true;
}

// Writes all of `bytes` to the non-blocking stream `from` while reading the
// stream `to`, and gives back what `to` brought until `want` bytes came or
// the limit passed.
inline std::string Carry(int from, int to, const std::string& bytes, std::size_t want) {
  std::size_t written = 0;
  std::string got;
  test_wait::WaitFor(
      [&] {
        if (written < bytes.size()) {
          const ssize_t put = send(from, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
          if (put > 0) written += static_cast<std::size_t>(put);
        }
        char buffer[65536];
        for (;;) {
          const ssize_t n = recv(to, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          got.append(buffer, static_cast<std::size_t>(n));
        }
        return got.size() >= want;
      },
      30s);
  return got;
}

// Bytes that show a loss, a repeat or a swap wherever it happens.
inline std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xFF);
  return bytes;
}

// The whole link runs over the streams of two connected links as over TCP:
// the key, the secure upgrade, the nicks, chat both ways, and the goodbye
// of the side that leaves (written just before its end of the stream
// closes). The connections keep the links.
inline void CheckConnectionOver(std::shared_ptr<TIceLink> host, std::shared_ptr<TIceLink> joiner) {
  auto server = std::make_unique<TConnection>(true, kRoleServer, "Alice", "", "");
  auto client = std::make_unique<TConnection>(true, kRoleClient, "Bob", "", "");
  server->UseStream(host->TakeStream(), std::move(host));
  client->UseStream(joiner->TakeStream(), std::move(joiner));
  server->Start();
  client->Start();
  std::vector<TReceived> atServer, atClient;
  const auto pollBoth = [&] {
    for (TReceived& m : server->Poll().messages) atServer.push_back(std::move(m));
    if (client)
      for (TReceived& m : client->Poll().messages) atClient.push_back(std::move(m));
  };
  ASSERT_TRUE(test_wait::WaitFor([&] {
    pollBoth();
    return server->opponentNick == "Bob" && client->opponentNick == "Alice";
  }));
  EXPECT_EQ(server->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(client->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(server->LinkCode(), client->LinkCode());

  ASSERT_TRUE(client->SendChat("hello over ICE"));
  ASSERT_TRUE(server->SendChat("and back"));
  ASSERT_TRUE(test_wait::WaitFor([&] {
    pollBoth();
    return atServer.size() >= 2 && atClient.size() >= 2;  // each: the nick, then the chat
  }));
  EXPECT_EQ(atServer.back(), (TReceived{TMessageKind::Chat, "hello over ICE"}));
  EXPECT_EQ(atClient.back(), (TReceived{TMessageKind::Chat, "and back"}));

  client->Disconnect();
  client.reset();
  ASSERT_TRUE(test_wait::WaitFor([&] {
    pollBoth();
    return !atServer.empty() && atServer.back().kind == TMessageKind::Disconnect;
  }));
}

}  // namespace ice_test
