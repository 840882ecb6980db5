/*
 * Runs openssl to write a self-signed RSA certificate and its unencrypted key (-nodes) to the
 * given files.
 */
#include "test_certificate.h"

#include "linux_process.h"

#include <stdexcept>

namespace briefels::test {

void makeTestCertificate(const std::string& commonName, const std::string& names,
                         const std::string& keyFile, const std::string& certificateFile) {
    LinuxProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                              "-subj", "/CN=" + commonName, "-addext", "subjectAltName=" + names,
                              "-keyout", keyFile, "-out", certificateFile});
    // A run that does not finish within the wait and one that ends with a nonzero exit code both
    // throw.
    if (!openssl.waitForFinished(15000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl could not make the test certificate");
    }
}

} // namespace briefels::test
