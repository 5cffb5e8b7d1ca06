/*
 * Opens a TCP port on the home router and keeps it open, on a thread of its own because a router
 * can take seconds to answer. The mapper's methods only leave an order in a one-place slot or read
 * the published state, both under one mutex. The thread takes the order, removes the mapping that
 * stands, asks by NAT-PMP and then by UPnP, publishes the outcome and sleeps until half the lease
 * is over, when it renews. Destroying the mapper orders a quit and hands the thread to a list of
 * retired ones, so the caller does not wait for the removal; FinishRemovals does.
 */
#include "net/PortMapper.h"

#include <arpa/inet.h>
#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#define ENABLE_STRNATPMPERR
#include <natpmp.h>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

namespace {

using Clock = std::chrono::steady_clock;

// Goes to the router with a UPnP mapping as its description.
constexpr const char* kDescription = "Morvane";
// UPnP's answer when the router keeps only permanent mappings.
constexpr int kOnlyPermanentLeases = 725;

}  // namespace

std::string_view MappingProtocolName(TMappingProtocol protocol) {
  switch (protocol) {
    case TMappingProtocol::NatPmp:
      return "NAT-PMP";
    case TMappingProtocol::Upnp:
      return "UPnP";
    case TMappingProtocol::None:
      break;
  }
  return "";
}

namespace {

// What it takes to renew and remove the mapping that stands.
struct TGateway {
  TMappingProtocol protocol = TMappingProtocol::None;  // None: no mapping stands
  std::uint16_t localPort = 0;
  // NAT-PMP may grant another port than the one asked for, so this can differ from localPort;
  // under UPnP the two are equal.
  std::uint16_t externalPort = 0;
  std::string externalAddress;
  // NAT-PMP: the gateway that made the mapping, asked again to renew and to
  // remove it (0: ask the default gateway).
  in_addr_t natPmpGateway = 0;
  // UPnP: where the router takes its commands, and our address on its LAN.
  std::string controlUrl;
  std::string serviceType;
  std::string lanAddress;
  // Set when the router took the mapping only without an expiry; Run then sleeps with no renewal
  // time.
  bool permanentLease = false;
  // Half the lease after a mapping or renewal, a minute after a failed renewal. It counts only
  // while a mapping with a limited lease stands.
  Clock::time_point renewAt{};
};

}  // namespace

// Everything the mapper's thread works with. The mapper and its thread share
// it, so that the thread can finish a removal after the mapper is gone.
class TPortMapper::TWorker {
 public:
  TWorker(TLog log, TOptions options) : log_(std::move(log)), options_(options) {}

  enum class TOrder : std::uint8_t { None, Map, Unmap, Quit };
  // Leaves an order for the thread (none after Quit).
  void Order(TOrder order, std::uint16_t port = 0);
  TMappingState State() const;
  void Run();
  std::atomic<bool> ended{false};  // Run has returned

 private:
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
  // One place, guarded by mutex_ like orderPort_ and state_. A newer order replaces one the thread
  // has not taken yet: Map followed at once by Unmap may reach it as Unmap alone.
  TOrder order_ = TOrder::None;
  std::uint16_t orderPort_ = 0;
  TMappingState state_;
};

namespace {

// The threads of mappers that are gone, while they remove their mappings.
// One that has ended is joined when the next one comes; the rest are joined
// by FinishRemovals, or at the latest when the program's statics go.
class TRetiredWorkers {
 public:
  ~TRetiredWorkers() { JoinAll(); }
  void Add(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended) {
    std::lock_guard lock(mutex_);
    // The join has to come before the entry is erased, because destroying a std::thread that is
    // still joinable terminates the program.
    std::erase_if(threads_, [](TRetired& retired) {
      if (!retired.ended->load()) return false;
      retired.thread.join();  // at its very end already
      return true;
    });
    threads_.push_back({std::move(thread), std::move(ended)});
  }
  // The list is taken out under the lock and joined outside it, so a slow removal does not hold up
  // an Add from another thread.
  void JoinAll() {
    std::vector<TRetired> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (TRetired& retired : threads) retired.thread.join();
  }

 private:
  struct TRetired {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> ended;
  };
  std::mutex mutex_;
  std::vector<TRetired> threads_;
};

// Built at the first call, so it exists however early a mapper is destroyed.
TRetiredWorkers& RetiredWorkers() {
  static TRetiredWorkers workers;
  return workers;
}

}  // namespace

TMappingState TPortMapper::TWorker::MappedState(const TGateway& gateway) {
  TMappingState state;
  state.stage = TMappingState::TStage::Mapped;
  state.protocol = gateway.protocol;
  state.externalAddress = gateway.externalAddress;
  state.externalPort = gateway.externalPort;
  state.localPort = gateway.localPort;
  return state;
}

TPortMapper::TPortMapper(TLog log) : TPortMapper(std::move(log), TOptions{}) {}

TPortMapper::TPortMapper(TLog log, TOptions options)
    : worker_(std::make_shared<TWorker>(std::move(log), options)) {
  // The lambda holds its own shared_ptr, so the worker outlives the mapper for as long as the
  // thread runs. `ended` is set last, which keeps a join made after seeing it short.
  thread_ = std::thread([worker = worker_] {
    worker->Run();
    worker->ended = true;
  });
}

// Returns without waiting for the router. The pointer given to Add points at `ended` but shares
// ownership of the whole worker, so the flag can still be read after the thread has let go of its
// own copy.
TPortMapper::~TPortMapper() {
  worker_->Order(TWorker::TOrder::Quit);
  // The thread keeps the worker alive until its mapping is removed.
  RetiredWorkers().Add(std::move(thread_),
                       std::shared_ptr<const std::atomic<bool>>(worker_, &worker_->ended));
}

// Waits only for mappers already destroyed; the thread of a living one is not in the list.
void TPortMapper::FinishRemovals() { RetiredWorkers().JoinAll(); }

void TPortMapper::Map(std::uint16_t port) { worker_->Order(TWorker::TOrder::Map, port); }

void TPortMapper::Unmap() { worker_->Order(TWorker::TOrder::Unmap); }

TMappingState TPortMapper::State() const { return worker_->State(); }

void TPortMapper::TWorker::Order(TOrder order, std::uint16_t port) {
  {
    std::lock_guard lock(mutex_);
    // A waiting Quit must not be replaced, or the thread would miss it and a later join would
    // never return.
    if (order_ == TOrder::Quit) return;
    order_ = order;
    if (order == TOrder::Map) {
      orderPort_ = port;
      // Set here and not by the thread, so State() says Asking as soon as Map() returns, with the
      // address and failure of an earlier mapping wiped. Unmap leaves the state alone until the
      // removal has been tried.
      state_ = {};
      state_.stage = TMappingState::TStage::Asking;
      state_.localPort = port;
    }
  }
  wake_.notify_all();
}

TMappingState TPortMapper::TWorker::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Takes mutex_, so it must not be called with that lock held.
bool TPortMapper::TWorker::Interrupted() const {
  std::lock_guard lock(mutex_);
  return order_ != TOrder::None;
}

// Example: if the answer for port 5000 comes while Map(6000) waits, it is dropped and the state
// stays Asking for 6000.
void TPortMapper::TWorker::Publish(const TMappingState& state) {
  std::lock_guard lock(mutex_);
  // A newer order has already said what the state is now.
  if (order_ == TOrder::None) state_ = state;
}

// Runs on the mapper's thread without mutex_, so the callback may call State(). It can also run
// after the mapper is destroyed, while the mapping is being removed, so whatever it captures must
// live that long.
void TPortMapper::TWorker::Log(std::string_view category, std::string_view detail) {
  if (log_) log_(category, detail);
}

// mutex_ is held only to wait and to handle the order and the state, and is released before each
// talk with the router. `gateway` is a local of this thread and needs no lock.
void TPortMapper::TWorker::Run() {
  TGateway gateway;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (order_ == TOrder::None) {
      if (gateway.protocol != TMappingProtocol::None && !gateway.permanentLease) {
        // False means that renewAt has passed with no order waiting. If an order is there at that
        // moment, it wins over the renewal. After a renewal the loop starts again, since an order
        // may have come in meanwhile.
        if (!wake_.wait_until(lock, gateway.renewAt, [this] { return order_ != TOrder::None; })) {
          lock.unlock();
          DoRenew(gateway);
          lock.lock();
          continue;
        }
      } else {
        wake_.wait(lock, [this] { return order_ != TOrder::None; });
      }
    }
    // Emptying the slot makes Interrupted() speak only of orders that come after this one;
    // otherwise a Map would cut itself short.
    const TOrder order = std::exchange(order_, TOrder::None);
    const std::uint16_t port = orderPort_;
    lock.unlock();
    // Each order removes the standing mapping first, a Map for the same port included, so the
    // thread keeps track of one mapping at most.
    if (gateway.protocol != TMappingProtocol::None) DoUnmap(gateway);
    if (order == TOrder::Map) DoMap(port, gateway);
    lock.lock();
    // If a Map came in during the removal, it has already written Asking, which must not be wiped.
    if (order == TOrder::Unmap && order_ == TOrder::None) state_ = {};
    if (order == TOrder::Quit) {
      // A mapping made while the quit waited goes too.
      lock.unlock();
      if (gateway.protocol != TMappingProtocol::None) DoUnmap(gateway);
      return;
    }
  }
}

// Tries NAT-PMP, then UPnP if that gave no mapping, and gathers the reasons, as in "NAT-PMP: no
// answer; UPnP: no device answered". With both switched off the failure reads "no protocol to
// ask".
void TPortMapper::TWorker::DoMap(std::uint16_t port, TGateway& gateway) {
  std::string failures;
  std::string failure;
  bool mapped = false;
  if (options_.natPmp) {
    mapped = MapNatPmp(port, options_.leaseSeconds, gateway, failure);
    if (!mapped) failures = "NAT-PMP: " + failure;
  }
  // The UPnP search cannot be cut short once begun, so a waiting order is looked for before it
  // starts.
  if (!mapped && options_.upnp && !Interrupted()) {
    failure.clear();
    mapped = MapUpnp(port, options_.leaseSeconds, gateway, failure);
    if (!mapped) failures += (failures.empty() ? "" : "; ") + std::string("UPnP: ") + failure;
  }
  TMappingState state;
  state.localPort = port;
  if (mapped) {
    state = MappedState(gateway);
    Log("portmap", std::string(MappingProtocolName(gateway.protocol)) + " " + gateway.externalAddress + ":" +
                       std::to_string(gateway.externalPort) + " -> port " + std::to_string(port) +
                       (gateway.permanentLease ? std::string(" permanent")
                                               : " lease " + std::to_string(options_.leaseSeconds) + " s"));
  } else {
    state.stage = TMappingState::TStage::Failed;
    state.failure = failures.empty() ? "no protocol to ask" : failures;
    Log("portmap", "failed: " + state.failure);
  }
  // If an order came meanwhile, this is dropped, but a mapping just made stays in `gateway`, where
  // Run finds it and removes it.
  Publish(state);
}

void TPortMapper::TWorker::DoRenew(TGateway& gateway) {
  std::string failure;
  // Works on a copy that replaces the original only on success, so after a failure `gateway` still
  // describes the mapping to retry or remove. The copied fields also tell the Map functions that
  // this is a renewal: same router, same external port, no new UPnP search.
  TGateway renewed = gateway;
  const bool ok = gateway.protocol == TMappingProtocol::NatPmp
                      ? MapNatPmp(gateway.localPort, options_.leaseSeconds, renewed, failure)
                      : MapUpnp(gateway.localPort, options_.leaseSeconds, renewed, failure);
  if (ok) {
    Log("portmap", std::string("renewed ") + std::string(MappingProtocolName(renewed.protocol)) + " " +
                       renewed.externalAddress + ":" + std::to_string(renewed.externalPort));
    gateway = renewed;
    Publish(MappedState(gateway));
  } else {
    // The lease still runs for its other half: try again in a minute.
    Log("portmap", "renewal failed: " + failure);
    gateway.renewAt = Clock::now() + std::chrono::minutes(1);
  }
}

// ---- NAT-PMP ----

namespace {

// Waits for the answer to the request just sent, resending as the library
// wants, until `deadline` or `interrupted()`. Returns the library's result.
template <typename TInterrupted>
int AwaitNatPmp(natpmp_t& session, natpmpresp_t& response, Clock::time_point deadline,
                TInterrupted interrupted) {
  // Each round sleeps for the shortest of three spans: until the next resend, until the deadline,
  // or 100 ms. With a resend due in 250 ms and 60 ms left, it sleeps 60 ms.
  for (;;) {
    timeval wait{};
    getnatpmprequesttimeout(&session, &wait);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return NATPMP_TRYAGAIN;
    // Look at the orders at least every 100 ms.
    long waitMs = std::max<long>(0, wait.tv_sec * 1000 + wait.tv_usec / 1000);
    waitMs = std::min<long>({waitMs, static_cast<long>(left), 100L});
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(session.s, &readable);
    timeval step{waitMs / 1000, (waitMs % 1000) * 1000};
    select(session.s + 1, &readable, nullptr, nullptr, &step);
    // Called even when select timed out, because this is the call that resends a request whose
    // time has come.
    const int result = readnatpmpresponseorretry(&session, &response);
    if (result != NATPMP_TRYAGAIN) return result;
    // Gives the same result as a passed deadline, so the caller sees an interrupted question as
    // one without an answer.
    if (interrupted()) return NATPMP_TRYAGAIN;
  }
}

std::string NatPmpError(int result) {
  if (result == NATPMP_TRYAGAIN) return "no answer";
  return std::string(strnatpmperr(result)) + " (" + std::to_string(result) + ")";
}

}  // namespace

bool TPortMapper::TWorker::MapNatPmp(std::uint16_t port, std::uint32_t lease, TGateway& gateway,
                                     std::string& failure) {
  natpmp_t session;
  // 0 for a first mapping, which lets the library find the default gateway; a renewal goes to the
  // router that made the mapping.
  const in_addr_t known = gateway.natPmpGateway;
  int result = initnatpmp(&session, known != 0 ? 1 : 0, known);
  if (result < 0) {
    failure = NatPmpError(result);
    return false;
  }
  // One deadline covers both questions, the public address and the mapping.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.natPmpDeadlineMs);
  const auto interrupted = [this] { return Interrupted(); };
  natpmpresp_t response{};
  result = sendpublicaddressrequest(&session);
  if (result >= 0) result = AwaitNatPmp(session, response, deadline, interrupted);
  std::string address;
  if (result >= 0) {
    // The address is turned into text now, because the second answer overwrites the same response.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &response.pnu.publicaddress.addr, text, sizeof text);
    address = text;
    // A renewal asks for the external port granted before, so the address already given to the
    // other player stays good. If local port 5000 was granted 5001 outside, 5001 is asked for
    // again.
    const std::uint16_t wanted = gateway.externalPort != 0 ? gateway.externalPort : port;
    result = sendnewportmappingrequest(&session, NATPMP_PROTOCOL_TCP, port, wanted, lease);
    if (result >= 0) result = AwaitNatPmp(session, response, deadline, interrupted);
  }
  // Kept so that renewal and removal reach this router even if the default route changes.
  const in_addr_t asked = session.gateway;
  closenatpmp(&session);
  if (result < 0) {
    failure = NatPmpError(result);
    return false;
  }
  // `gateway` is written only from here on, so a failed attempt leaves it as it was.
  gateway.protocol = TMappingProtocol::NatPmp;
  gateway.natPmpGateway = asked;
  gateway.localPort = port;
  gateway.externalPort = response.pnu.newportmapping.mappedpublicport;
  gateway.externalAddress = address;
  gateway.permanentLease = false;
  // The router may grant another lifetime than was asked for, so the renewal follows its answer:
  // 3600 s gives a renewal after 1800 s. The floor of 2 keeps the wait at 1 s or more; a lifetime
  // of 0 or 1 would otherwise halve to 0 and renew without pause.
  const std::uint32_t granted = std::max<std::uint32_t>(response.pnu.newportmapping.lifetime, 2);
  gateway.renewAt = Clock::now() + std::chrono::seconds(granted / 2);
  return true;
}

// ---- UPnP IGD ----

bool TPortMapper::TWorker::MapUpnp(std::uint16_t port, std::uint32_t lease, TGateway& gateway,
                                   std::string& failure) {
  // A renewal starts from these stored values and skips the search below; a first mapping fills
  // them in.
  std::string controlUrl = gateway.controlUrl;
  std::string serviceType = gateway.serviceType;
  std::string lanAddress = gateway.lanAddress;
  std::string externalAddress = gateway.externalAddress;
  if (gateway.protocol != TMappingProtocol::Upnp) {
    int error = 0;
    // Blocks this thread while it collects answers, for about upnpDiscoverMs.
    UPNPDev* devices =
        upnpDiscover(options_.upnpDiscoverMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (devices == nullptr) {
      failure = "no device answered";
      return false;
    }
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
    freeUPNPDevlist(devices);
    // Only 1, a connected gateway, is accepted. Other results except 0 have filled `urls`, whose
    // strings must be freed; 0 means that no gateway was found.
    if (found != 1) {
      if (found != 0) FreeUPNPUrls(&urls);
      failure = found == 0 ? "no internet gateway device" : "the gateway is not connected";
      return false;
    }
    // Copied before FreeUPNPUrls releases the string.
    controlUrl = urls.controlURL;
    serviceType = data.first.servicetype;
    lanAddress = lan;
    FreeUPNPUrls(&urls);
    // Asked before the mapping is made, so a router that gives no address, or an empty one, is
    // left with nothing to remove.
    char external[64] = {};
    if (UPNP_GetExternalIPAddress(controlUrl.c_str(), serviceType.c_str(), external) != UPNPCOMMAND_SUCCESS ||
        external[0] == '\0') {
      failure = "no external address";
      return false;
    }
    externalAddress = external;
  }
  const std::string portText = std::to_string(port);
  bool permanent = false;
  // The port is the same outside and inside. If the router refuses it, the attempt fails and no
  // other port is tried.
  int result =
      UPNP_AddPortMapping(controlUrl.c_str(), serviceType.c_str(), portText.c_str(), portText.c_str(),
                          lanAddress.c_str(), kDescription, "TCP", nullptr, std::to_string(lease).c_str());
  // The same request again with lease "0", which asks for a mapping without expiry. Such a mapping
  // does not run out by itself, so it stays until DoUnmap deletes it.
  if (result == kOnlyPermanentLeases) {
    permanent = true;
    result = UPNP_AddPortMapping(controlUrl.c_str(), serviceType.c_str(), portText.c_str(), portText.c_str(),
                                 lanAddress.c_str(), kDescription, "TCP", nullptr, "0");
  }
  if (result != UPNPCOMMAND_SUCCESS) {
    failure = std::string(strupnperror(result)) + " (" + std::to_string(result) + ")";
    return false;
  }
  gateway.protocol = TMappingProtocol::Upnp;
  gateway.localPort = port;
  gateway.externalPort = port;
  gateway.externalAddress = externalAddress;
  gateway.controlUrl = controlUrl;
  gateway.serviceType = serviceType;
  gateway.lanAddress = lanAddress;
  gateway.permanentLease = permanent;
  gateway.renewAt = Clock::now() + std::chrono::seconds(lease / 2);
  return true;
}

// ---- Removal ----

void TPortMapper::TWorker::DoUnmap(TGateway& gateway) {
  // Makes one attempt and only logs a failure. A mapping with a lease that could not be removed
  // lapses when the lease ends.
  std::string outcome = "removed";
  if (gateway.protocol == TMappingProtocol::NatPmp) {
    // A lease of 0 takes the mapping away. Its own deadline: this runs while
    // the program may be quitting.
    natpmp_t session;
    // The 1 forces the stored gateway, since only the router that made the mapping can remove it.
    int result = initnatpmp(&session, 1, gateway.natPmpGateway);
    if (result >= 0) {
      result = sendnewportmappingrequest(&session, NATPMP_PROTOCOL_TCP, gateway.localPort,
                                         gateway.externalPort, 0);
      // Unlike a mapping request, this wait ignores new orders, so that a Map arriving now does
      // not leave the old mapping behind. The deadline still bounds it.
      natpmpresp_t response{};
      if (result >= 0)
        result = AwaitNatPmp(session, response,
                             Clock::now() + std::chrono::milliseconds(options_.natPmpDeadlineMs),
                             [] { return false; });
      closenatpmp(&session);
    }
    if (result < 0) outcome = "removal failed: " + NatPmpError(result);
  } else if (gateway.protocol == TMappingProtocol::Upnp) {
    // UPnP identifies a mapping by its external port and protocol, so the local port is not
    // needed.
    const std::string portText = std::to_string(gateway.externalPort);
    const int result = UPNP_DeletePortMapping(gateway.controlUrl.c_str(), gateway.serviceType.c_str(),
                                              portText.c_str(), "TCP", nullptr);
    if (result != UPNPCOMMAND_SUCCESS)
      outcome = "removal failed: " + std::string(strupnperror(result)) + " (" + std::to_string(result) + ")";
  }
  Log("portmap", outcome + " " + std::string(MappingProtocolName(gateway.protocol)) + " " +
                     gateway.externalAddress + ":" + std::to_string(gateway.externalPort));
  // Comes after the log line, which still reads these fields. The protocol is None again, so Run
  // sees no mapping to renew or remove, even after a failed removal.
  gateway = {};
}
