#pragma once

// A listening socket of a server: bound to one address and port, an IPv6 address meaning that
// address only ("::" would otherwise take the IPv4 port as well). Throws asio's system_error when
// the address cannot be listened on.
// Threading: call on the io_context's thread before it runs, or on that thread.

#include <memory>

#include <asio.hpp>

namespace wire {

inline std::unique_ptr<asio::ip::tcp::acceptor> OpenAcceptor(asio::io_context& AContext, const asio::ip::address& AAddress,
                                                             uint16_t APort) {
  const asio::ip::tcp::endpoint endpoint(AAddress, APort);
  auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(AContext);
  acceptor->open(endpoint.protocol());
  acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true));
  if (AAddress.is_v6()) acceptor->set_option(asio::ip::v6_only(true));
  acceptor->bind(endpoint);
  acceptor->listen(asio::socket_base::max_listen_connections);
  return acceptor;
}

}  // namespace wire
