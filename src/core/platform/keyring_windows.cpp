#include "platform/keyring.h"

#include <string>
#include <string_view>
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

namespace briefels {

namespace {

// A generic credential holds at most 2,560 bytes (mingw's header still has
// 512, the limit of Windows XP); a refresh token can be longer. The first part
// is "Briefels/<key>", the next "Briefels/<key>|2", "|3" and so on: no file
// name has a "|", so no key ends like that.
constexpr std::size_t partSize = 5 * 512;

std::wstring targetName(const std::string& key, std::size_t part) {
    const std::string name = "Briefels/" + key;
    std::wstring wide(
        std::size_t(::MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), nullptr, 0)),
        L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), wide.data(), int(wide.size()));
    if (part > 1) {
        wide += L"|" + std::to_wstring(part);
    }
    return wide;
}

enum class Found { yes, no, failed };

Found readPart(const std::wstring& target, std::string& secret) {
    PCREDENTIALW credential = nullptr;
    if (::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential) == FALSE) {
        return ::GetLastError() == ERROR_NOT_FOUND ? Found::no : Found::failed;
    }
    secret.append(reinterpret_cast<const char*>(credential->CredentialBlob),
                  credential->CredentialBlobSize);
    ::SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    ::CredFree(credential);
    return Found::yes;
}

bool writePart(const std::wstring& target, std::string_view bytes) {
    std::wstring userName = L"Briefels";
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<LPWSTR>(target.c_str());
    credential.CredentialBlobSize = DWORD(bytes.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = userName.data();
    return ::CredWriteW(&credential, 0) != FALSE;
}

bool removePart(const std::wstring& target, bool& wasThere) {
    wasThere = ::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) != FALSE;
    return wasThere || ::GetLastError() == ERROR_NOT_FOUND;
}

// The parts from the first given on, until one is not there.
bool removeParts(const std::string& key, std::size_t first) {
    for (std::size_t part = first;; ++part) {
        bool wasThere = false;
        if (!removePart(targetName(key, part), wasThere)) {
            return false;
        }
        if (!wasThere) {
            return true;
        }
    }
}

KeyringReply read(const std::string& key) {
    std::string secret;
    for (std::size_t part = 1;; ++part) {
        const Found found = readPart(targetName(key, part), secret);
        if (found != Found::yes) {
            KeyringReply reply;
            reply.status = found == Found::no ? KeyringStatus::done : KeyringStatus::none;
            reply.secret = WipedText(found == Found::no ? std::move(secret) : std::string());
            wipe(secret);
            return reply;
        }
    }
}

// The first part goes last, so that a reader meanwhile finds the old secret's
// first part at worst, never the new one's with the old one's tail.
bool write(const std::string& key, std::string_view secret) {
    const std::size_t parts = secret.empty() ? 1 : (secret.size() + partSize - 1) / partSize;
    for (std::size_t part = 2; part <= parts; ++part) {
        if (!writePart(targetName(key, part), secret.substr((part - 1) * partSize, partSize))) {
            return false;
        }
    }
    return removeParts(key, parts + 1) && writePart(targetName(key, 1), secret.substr(0, partSize));
}

} // namespace

// Windows' calls answer at once: the answer comes before this returns.
void startKeyringCall(const KeyringRequest& request, std::function<void(KeyringReply)> answer) {
    KeyringReply reply;
    switch (request.kind) {
    case KeyringRequest::Kind::read:
        reply = read(request.key);
        break;
    case KeyringRequest::Kind::write:
        reply.status =
            write(request.key, request.secret.text()) ? KeyringStatus::done : KeyringStatus::none;
        break;
    case KeyringRequest::Kind::remove:
        reply.status = removeParts(request.key, 1) ? KeyringStatus::done : KeyringStatus::none;
        break;
    }
    answer(std::move(reply));
}

} // namespace briefels
