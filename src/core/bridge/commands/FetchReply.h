#pragma once
// The success reply of "web.files.fetchToBase64", built in one buffer:
// bodies of many megabytes are common, and the usual reply helpers would
// copy the encoded text several times over.
#include <string>
#include <string_view>

namespace brn::bridge {

// Base64 of the bytes in one line (no breaks).
std::string base64OneLine(std::string_view bytes);

// Exactly reply::guardedCall(callbackId, reply::base64(<Base64 of body>)):
// "if (window.<id>) {   window.<id>(\"<Base64>\", null); }".
std::string fetchSuccessScript(std::string_view callbackId, std::string_view body);

} // namespace brn::bridge
