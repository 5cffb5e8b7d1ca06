// Port mapping through the home router: asks the gateway to forward a TCP
// port of the outside address to this computer, so that a player on the
// internet can join a server here without anyone touching the router.
//
// NAT-PMP is asked first (with a deadline of its own: the library would keep
// retrying for minutes), then UPnP IGD. Everything that talks to the gateway
// runs on the mapper's own thread; Map() and Unmap() only leave an order and
// return at once, and the outcome is read with State() (polled by whoever
// shows it). A mapping is leased for an hour and renewed at half time; it is
// removed by Unmap() and when the mapper is destroyed (the destructor waits
// for the removal, and for a gateway question already under way).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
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
  // mapper's thread.
  using TLog = std::function<void(std::string_view category, std::string_view detail)>;

  explicit TPortMapper(TLog log = {});
  TPortMapper(TLog log, TOptions options);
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

 private:
  enum class TOrder : std::uint8_t { None, Map, Unmap, Quit };
  struct TGateway;

  void Run();
  void DoMap(std::uint16_t port, TGateway& gateway);
  void DoRenew(TGateway& gateway);
  void DoUnmap(TGateway& gateway);
  bool MapNatPmp(std::uint16_t port, std::uint32_t lease, TGateway& gateway, std::string& failure);
  bool MapUpnp(std::uint16_t port, std::uint32_t lease, TGateway& gateway, std::string& failure);
  static TMappingState MappedState(const TGateway& gateway);
  void Publish(const TMappingState& state);
  void Log(std::string_view category, std::string_view detail);
  // True when an order other than a renewal waits (a question in progress
  // may then be cut short).
  bool Interrupted() const;

  TLog log_;
  TOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  TOrder order_ = TOrder::None;
  std::uint16_t orderPort_ = 0;
  TMappingState state_;
  std::thread worker_;
};
