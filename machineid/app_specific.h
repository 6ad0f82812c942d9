// SPDX-License-Identifier: MIT
// The app-specific identifiers: keyed hashes of the checked machine identifier and of the boot's,
// for an application to send in their place.
#pragma once

#include <string_view>

#include "failure.h"
#include "id128.h"
#include "kept.h"
#include "result.h"
#include "sha256.h"

namespace machineid::detail {

// The identifier for the application `app` of the identifier whose key is `key`: the first 16 bytes
// of HMAC-SHA256 keyed with the identifier over the application's, marked as a version-4 UUID
// (RFC 4122).
Id128 app_specific_id(const HmacKey& key, const Id128& app);

// This machine's identifier, or this boot's, for the application `app`, from the checked identifier
// (kept after the first success), read as `interruptions` says.
Expected<Id128, Failure> get_app_specific_id(Identity identity, const Id128& app,
                                             const Interruptions& interruptions = {});

// The same for an app ID written as 32 hexadecimal digits or a UUID, in either case, as 32
// lower-case digits. The app ID is checked before any file is read: Cause::bad_app_id.
Expected<Id128Text, Failure> get_app_specific_id(std::string_view app_id);

}  // namespace machineid::detail
