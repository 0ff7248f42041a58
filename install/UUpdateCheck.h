#pragma once
// The update check: asks the update server whether a newer installer is published, downloads
// it with its detached minisign signature into a private folder, and starts it only once the
// signature has been checked against the build's public key (checked again on the descriptor
// that is then run).
//
// Resources on the update host: "/pub/parvo11/Version.txt" (its first 8 bytes are the version
// text), "/pub/parvo11/setup.exe" and "/pub/parvo11/setup.exe.minisig".
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orv {

// How the check reaches the server; the build's defaults come from UpdateSettingsOfBuild().
struct TUpdateSettings {
  // "host", "host:port" (plain HTTP) or "https://host[:port]"; empty: no check at all.
  std::string UpdateHost;
  // The minisign public key (the base64 line, or the whole ".pub" file); a host without a
  // usable key offers and runs nothing.
  std::string PublicKey;
  std::uint32_t ConnectTimeoutMs = 2000;
  std::uint32_t ReadTimeoutMs = 2000;
  // A download that announces or brings more bytes is stopped and deleted: a server (or anyone
  // between) cannot fill the disk. The installer sets it from its own size (UpdateSizeLimit).
  std::uint64_t MaxDownloadBytes = 256ull << 20;
};

TUpdateSettings UpdateSettingsOfBuild();

// The largest update the installer takes: a few times its own file, which carries the whole
// product; the default when its size cannot be read.
inline constexpr std::uint64_t kUpdateSizeFactor = 4;
std::uint64_t UpdateSizeLimit(const std::string& ownPath);

struct TMinisignKey {
  std::array<std::uint8_t, 8> KeyId{};
  std::array<std::uint8_t, 32> Key{};
};

// The key of a minisign public key text; nothing when it is not one.
std::optional<TMinisignKey> ParseMinisignPublicKey(const std::string& text);
// The key id as minisign prints it (16 upper-case hexadecimal digits): `UpdatePublisher`.
std::string MinisignKeyIdText(const TMinisignKey& key);
// Whether the signature file (as minisign writes it) is a valid signature of the bytes by the
// key: key id, Ed25519 signature of the bytes (or of their BLAKE2b-512 hash) and the global
// signature over the trusted comment.
bool VerifyMinisign(const TMinisignKey& key, const std::string& signature, const void* data,
                    std::size_t len);

// The installer's own version text: characters 19 to 26 of its caption.
std::string OwnVersionText(const std::string& caption);
// The server's version text (the first 8 bytes, each byte one character 0..255) when it is
// greater than the own text by character code; nothing otherwise, or for fewer than 8 bytes.
std::optional<std::string> OfferedVersion(const std::string& versionFile, const std::string& own);

// The version check: fetches the version file (any failure: nothing) and compares.
std::optional<std::string> CheckForUpdate(const TUpdateSettings& s, const std::string& own);

// A downloaded installer that passed the signature check.
struct TDownloadedUpdate {
  std::string Folder;     // the private folder (0700) it lies in
  std::string Path;       // Folder + "Setup_<version>.exe"
  std::string Signature;  // the minisign signature it was checked with
};

// Progress in per cent, when the server announces the length and does not send it chunked.
using TUpdateProgress = std::function<void(int percent)>;

// Downloads setup.exe and its signature; nothing when the transfer fails, the file is larger
// than MaxDownloadBytes or not signed by the build's key (the file and its folder are then
// deleted).
std::optional<TDownloadedUpdate> DownloadUpdate(const TUpdateSettings& s, const std::string& version,
                                                const TUpdateProgress& progress);

// The file name for a version text: "Setup_" + the version with every character that is not a
// letter, digit, ".", "_" or "-" replaced by "_" + ".exe".
std::string SetupFileName(const std::string& version);

// Starts the downloaded installer after checking its signature once more on the descriptor that
// is executed; false when the check fails or it cannot be started. Not waited for.
bool StartVerifiedUpdate(const TUpdateSettings& s, const TDownloadedUpdate& update);

// Deletes the downloaded file and its folder.
void DiscardUpdate(const TDownloadedUpdate& update);

}  // namespace orv
