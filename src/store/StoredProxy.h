#pragma once

#include "HttpClient.h"

// The network proxy the user entered in the proxy dialog (kept in PDE_data.ini), as every HTTP request
// of the program uses it.
namespace StoredProxy {

// Direct (an empty host) unless both host and port are set and the port is a number from 1 to 65535.
HttpProxy read();
// Every HttpClient made from now on takes the stored proxy, read afresh for each client.
void install();

} // namespace StoredProxy
