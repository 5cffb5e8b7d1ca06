// Port mapping through the home router: asks the gateway to forward a TCP
// port of the outside address to this computer, so that a player on the
// internet can join a server here without anyone touching the router.
//
// NAT-PMP is asked first (with a deadline of its own: the library would keep
// retrying for minutes), then UPnP IGD. Everything that talks to the gateway
// runs on the mapper's own thread; Map() and Unmap() only leave an order and
// return at once, and the outcome is read with State() (polled by whoever
// shows it). A mapping is leased for an hour and renewed at half time; it is
// removed by Unmap() and when the mapper is destroyed. Nothing here waits on
// the gateway: the destructor leaves the removal to the mapper's thread, and
// the program waits for those removals once, when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

enum class TMappingProtocol : std::uint8_t { None, NatPmp, Upnp };

struct TMappingState {
  enum class TStage : std::uint8_t {
    Idle,    // nothing asked (or the mapping was removed)
    Asking,  // the gateway is being asked
    Mapped,  // the router forwards externalAddress:externalPort to us
    Failed,  // neither protocol got an answer that maps the port
  };
  TStage stage = TStage::Idle;
  TMappingProtocol protocol = TMappingProtocol::None;
  std::string externalAddress;  // dotted IPv4 of the router's outside
  std::uint16_t externalPort = 0;
  std::uint16_t localPort = 0;
  std::string failure;  // what went wrong, for the diagnostic log
  friend bool operator==(const TMappingState&, const TMappingState&) = default;
};

// "NAT-PMP", "UPnP" or "".
std::string_view MappingProtocolName(TMappingProtocol protocol);

class TPortMapper {
 public:
  struct TOptions {
    int natPmpDeadlineMs = 2500;  // the whole NAT-PMP exchange, per request
    int upnpDiscoverMs = 1000;    // how long UPnP discovery listens
    std::uint32_t leaseSeconds = 3600;
    bool natPmp = true;
    bool upnp = true;
  };
  // Receives "<category>", "<detail>" lines for the diagnostic log, on the
  // mapper's thread (also after the mapper is gone, until its mapping is
  // removed: FinishRemovals).
  using TLog = std::function<void(std::string_view category, std::string_view detail)>;

  explicit TPortMapper(TLog log = {});
  TPortMapper(TLog log, TOptions options);
  // Returns at once: the mapper's thread removes the mapping (after a
  // question already under way) and then ends on its own.
  ~TPortMapper();
  TPortMapper(const TPortMapper&) = delete;
  TPortMapper& operator=(const TPortMapper&) = delete;

  // Asks for `port` outside to reach `port` here. Replaces (removes) an
  // earlier mapping of this mapper.
  void Map(std::uint16_t port);
  // Removes the mapping, if there is one; a question still under way is
  // answered first and its mapping removed at once.
  void Unmap();
  TMappingState State() const;

  // Waits until every mapper destroyed so far has removed its mapping and
  // its thread has ended: for the end of the program, after the windows
  // are gone, so that no mapping outlives it.
  static void FinishRemovals();

 private:
  class TWorker;
  std::shared_ptr<TWorker> worker_;
  std::thread thread_;  // runs worker_, which it shares
};
