#pragma once

#include <QTcpServer>

namespace platform {

// What an accepted connection reads from the system at once, into Qt's
// buffer and ours, until its owner sets another piece (see
// SocketControl::setReadPiece): a stranger's many connections then hold
// little before their owner has looked at what they sent.
inline constexpr qint64 UnprovenReadPieceBytes = 16 * 1024;

// A listener whose accepted connections are asked to be unbuffered streams,
// and which takes only the connections the accept gate admits: one it does
// not (from an address that holds its share, or at the bound one whose
// address holds about as many as any) is closed at once.
class GatedServer : public QTcpServer {
  public:
    GatedServer();
    ~GatedServer() override;
    GatedServer(const GatedServer&) = delete;
    GatedServer& operator=(const GatedServer&) = delete;

  protected:
    void incomingConnection(qintptr descriptor) override;
};

}  // namespace platform
