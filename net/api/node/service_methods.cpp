#include "service_methods.h"

#include "file_services.h"
#include "file_transfer.h"
#include "rpc_packets.h"
#include "search_service.h"
#include "user_packets.h"

namespace qel {

// Registers each service's packet methods in one table, in order: file services, transfer, RPC,
// users, search.
void addServiceMethods(DispatchTable& table) {
    addFileServiceMethods(table);
    addFileTransferMethods(table);
    addRPCMethods(table);
    addUserMethods(table);
    addSearchMethods(table);
}

}  // namespace qel
