#pragma once

#include "HttpClient.h"

// The network proxy the user entered in the proxy dialog (kept in PDE_data.ini), as the database upload
// uses it; every other request goes direct.
namespace StoredProxy {

// Direct (an empty host) unless both host and port are set and the port is a number from 1 to 65535.
HttpProxy read();

} // namespace StoredProxy
