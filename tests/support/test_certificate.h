#pragma once

#include <string>

namespace briefels::test {

// Makes a self-signed certificate for the names given (subjectAltName form,
// "DNS:localhost,IP:127.0.0.1"), valid for two days, with its key; throws
// when openssl fails. RSA, since wine's Schannel at times refuses an ECDSA
// self-signature as not valid (CertGetCertificateChain error mask 0x8).
void makeTestCertificate(const std::string& commonName, const std::string& names,
                         const std::string& keyFile, const std::string& certificateFile);

} // namespace briefels::test
