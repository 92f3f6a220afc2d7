#pragma once

#include "kumo/foundation/Value.h"

#include <string>

/// The maker's ad-settings service, asked once at launch which ad network fills each ad
/// placement and how often. The answer is kept for the run (never saved) and read through
/// the accessors below; without an answer they say -99 (or 0 entries).
///
/// The request goes over HTTPS to the base address of the settings (ServiceSettings), with
/// the user and password of the settings as HTTP basic credentials. With no address or no
/// password configured, or an address that is not HTTPS, nothing is sent and the callback
/// gets the transfer failure, 601. The address and the credentials are never logged.
/// An answer is stored only when every value in it lies in its range (network ids and the
/// release status 0 or more, frequencies 0 to 100, at most `kMaxEntries` entries a
/// placement); any other answer is refused as unreadable, 600.
class AdConfig {
public:
    static constexpr int kTransferFailed = 601;
    static constexpr int kUnreadableAnswer = 600;
    static constexpr int kAbsent = -99;
    static constexpr int kMaxEntries = 64;
    static constexpr int kMaxFrequency = 100;
    static constexpr const char* kRequestPath = "/adconfig/Applications/getInfo";

    /// Sends the request; `callback` (may be null) later receives the answer's status, 600
    /// when the answer cannot be read or has no status, 601 when the transfer failed. Main
    /// thread; the callback runs on the main thread.
    static void loadAdConfig(void (*callback)(int status));

    /// The entry's network (0: none), or -99 when the placement or the entry is absent.
    static int getAdNetworkId(const std::string& placement, int entry);
    /// The entry's frequency (a percentage), or -99 when absent.
    static int getFrequency(const std::string& placement, int entry);
    /// The number of entries stored for the placement, 0 when absent.
    static int getPlacementCount(const std::string& placement);
    /// The release status of this version, or -99 when absent.
    static int getReleaseStatus();

    /// Forgets every stored answer, as at launch.
    static void reset();
};
