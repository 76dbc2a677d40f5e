#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The socket control the system was built around: one TCP or UDP endpoint
// with numbered states and events delivered from the event loop.
//
// Delivery rules:
//  1. Events are queued per control in arrival order and delivered from the
//     event loop, never inside an operation; state() changes when the event
//     that reports the change is delivered.
//  2. Delivery nests: while a handler of a control waits inside doEvents(),
//     later events of the same control are still delivered.
//  3. Each connect/accept/close starts a new generation; queued events of an
//     older generation are dropped.
//  4. close() is immediate (state Closed, element reusable at once); unsent
//     bytes still flush in the background.
//  5. accept(requestId) adopts a connection the listener holds back until its
//     ConnectionRequest handler returns; one not accepted by then is closed.
//  6. SendProgress reports each chunk handed to the system, SendComplete
//     follows once the write queue is empty; an empty write still completes.
//  7. IPv4 only, dotted text; ports outside 0-65535 are refused.
// An exception escaping a handler is caught and ignored.
namespace platform {

enum class SocketState : int {
    Closed = 0,
    Open = 1,  // UDP: bound
    Listening = 2,
    ConnectionPending = 3,
    Resolving = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    PeerClosed = 8,  // the peer closed; we have not closed yet
    Error = 9,
};

enum class SocketProtocol : int { Tcp = 0, Udp = 1 };

// Error numbers of the socket layer; their texts come from socketErrorText().
namespace sockerr {
inline constexpr int AccessDenied = 10013;
inline constexpr int InvalidArgument = 10014;
inline constexpr int MessageTooBig = 10040;
inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NoBufferSpace = 10055;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;
inline constexpr int WrongState = 40006;
inline constexpr int InvalidPort = 380;  // the runtime's "Invalid property value"
}  // namespace sockerr

// The text of a socket error number; numbers outside the socket table read
// as the runtime error of that number.
std::string socketErrorText(int number);

class SocketControl;

// Receives a control's events. Every method has an empty default.
class SocketEvents {
  public:
    virtual ~SocketEvents() = default;
    virtual void onConnect(SocketControl&) {}
    virtual void onConnectionRequest(SocketControl&, int64_t /*requestId*/) {}
    virtual void onDataArrival(SocketControl&, int64_t /*bytesTotal*/) {}
    virtual void onSendProgress(SocketControl&, int64_t /*bytesSent*/, int64_t /*bytesRemaining*/) {
    }
    virtual void onSendComplete(SocketControl&) {}
    virtual void onClose(SocketControl&) {}
    virtual void onError(SocketControl&, int /*number*/, const std::string& /*description*/) {}
};

// Operations that cannot run in the control's state, or with a bad argument,
// throw RuntimeError (numbers from sockerr); failures found later are reported
// by an Error event and state Error.
class SocketControl {
  public:
    // `events` is not owned and must outlive the control (or be reset first).
    explicit SocketControl(SocketEvents* events = nullptr, int index = 0);
    ~SocketControl();
    SocketControl(const SocketControl&) = delete;
    SocketControl& operator=(const SocketControl&) = delete;

    void setEvents(SocketEvents* events);
    int index() const;

    SocketState state() const;
    SocketProtocol protocol() const;
    void setProtocol(SocketProtocol protocol);  // only while closed

    std::string tag;

    int localPort() const;
    void setLocalPort(int port);  // 0-65535, else RuntimeError
    std::string remoteHost() const;
    void setRemoteHost(const std::string& host);
    int remotePort() const;
    void setRemotePort(int port);
    // The peer's address: on a connection, the other end; on a listener during
    // onConnectionRequest, the requesting peer; on UDP, the last datagram's sender.
    std::string remoteHostIP() const;

    // TCP, on a closed element: starts connecting, IPv4 only (Resolving or
    // Connecting; later a Connect event, or Error with state Error).
    void connect(const std::string& host, int port);
    // TCP: listens on localPort() (Listening at once, or RuntimeError AddressInUse).
    void listen();
    // TCP, on a closed element: adopts the pending connection `requestId` of a
    // listener (Connected at once, no Connect event; data already received and
    // a peer close follow as events). RuntimeError InvalidArgument when no
    // listener holds `requestId` (any more).
    void accept(int64_t requestId);
    // UDP, on a closed element: binds `port` (0 keeps localPort()); false when
    // the system refuses it.
    bool bind(int port = 0);
    // TCP, while Connected: queues `bytes` as one write (ConnectionAborted when
    // the peer has already gone). UDP: sends one datagram to
    // remoteHost():remotePort() (names are looked up as IPv4, broadcast
    // allowed); a closed element binds localPort() first.
    void sendData(const std::string& bytes);
    // The same for `header` followed by `body`, as one write: a stream hands
    // both to the system in one gathering call where nothing of it waits
    // already, so a packet need not be joined into one text first. What the
    // system does not take at once is copied: both may be reused as soon as
    // the call returns.
    void sendData(std::string_view header, std::string_view body);
    // The same for any number of pieces, up to MaxPieces, as one write:
    // packets that wait together leave in one call to the system.
    static constexpr size_t MaxPieces = 256;
    void sendData(std::span<const std::string_view> pieces);
    // TCP: the bytes handed to sendData since the connection was made that
    // have left this end (what Qt and the system's send queue still hold
    // does not count). It grows while the peer reads, however slowly, even
    // when the system has not yet signalled room for more.
    int64_t bytesDelivered() const;
    // TCP: the bytes handed to sendData that have not left this end yet
    // (held by Qt, or in the system's send queue).
    int64_t bytesUnsent() const;
    // TCP: every byte received and not yet taken (DataArrival's bytesTotal).
    // UDP: the datagram of the current DataArrival. Taken bytes are gone.
    std::string getData();
    // getData through the caller's buffer: `bytes` gets what getData would
    // give, and the control keeps the buffer `bytes` had (emptied) for the
    // next arrival, so a steady stream does not allocate afresh each time.
    void takeData(std::string& bytes);
    int64_t bytesReceived() const;
    // TCP: reads at once, without waiting, what the system holds for a
    // stream this process opened (one piece at most) into the bytes for
    // getData(), so that a handler that has taken an arrival may go on with
    // what came meanwhile in the same delivery, rather than through another
    // pass of the event loop; how many bytes came. 0 while reading is
    // paused and for streams a listener accepted (Qt reads those itself).
    // A stream found ended reports so by its events, as usual.
    int64_t readWaiting();
    // TCP: while paused, what the peer sends stays with the system, whose
    // window then holds the peer back; bytes read before stay for getData().
    // Resuming reads what waits and delivers a DataArrival, also when nothing
    // new came, so a handler that held bytes back may go on with them.
    void setReadPaused(bool paused);
    // TCP: the most one read takes from the system at once, which is also
    // what a stream accepted by a listener holds read ahead of getData();
    // 0 for the default (1 MiB). An accepted connection starts with a small
    // piece, so that a stranger's many connections hold little before their
    // owner has looked at what they sent.
    void setReadPiece(int64_t bytes);
    // TCP, on an accepted connection: its peer has proven itself (sent a
    // whole packet). Until then a new connection at the accept bound may
    // take its place (it is then closed, as if by its peer). Anything else:
    // nothing happens.
    void markProven();
    // Immediate: state Closed, queued events dropped, the element reusable;
    // unsent bytes still flush in the background.
    void close();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The address every listener, UDP control and outgoing TCP connection binds
// to: "0.0.0.0" (any) by default; tests set a loopback address.
void setBindAddress(const std::string& ipv4);
std::string bindAddress();
// Whether the bind address is a loopback address. Such a process sends no
// datagram to any other address (a broadcast is dropped), so a program under
// test never reaches a real network.
bool boundToLoopback();

// The system's send buffer of every TCP connection made or accepted from now
// on, in bytes; 0 (the default) leaves the system's own. Tests make it small,
// so that a modest transfer shows what a large one does once the system's
// buffers are full.
void setSendBufferBytes(int bytes);
int sendBufferBytes();

// A record of one UDP datagram sent by a control.
struct UdpSend {
    std::string host;
    int port = 0;
    std::string bytes;
};

// While alive, every UDP send is passed to `record`; with `suppress` it is not
// sent at all. Not nestable.
class ScopedUdpSendHook {
  public:
    ScopedUdpSendHook(std::function<void(const UdpSend&)> record, bool suppress);
    ~ScopedUdpSendHook();
    ScopedUdpSendHook(const ScopedUdpSendHook&) = delete;
    ScopedUdpSendHook& operator=(const ScopedUdpSendHook&) = delete;
};

}  // namespace platform
