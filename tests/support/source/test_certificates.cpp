/*
 * Makes a set of certificates and keys for TLS tests by running a bash script around the openssl
 * tool. The constructor writes the script into the object's folder, runs it there and keeps the
 * outcome in m_ok; Shared does this once per process, and Der converts single files on request.
 * Each certificate differs from the good "leaf" in one main respect, such as its validity, host
 * name, issuer or key usage. Leaves signed by the intermediate get a chain file with the leaf
 * first and the intermediate after it.
 */
#include <testsupport/test_certificates.h>

#include <cstdlib>

namespace testsupport {
namespace {

// Run by bash in the target folder. `openssl ca` sets any validity period,
// past ones included.
const char kScript[] = R"SCRIPT(set -e
cat > ca.cnf <<'CNF'
[ ca ]
default_ca = local_ca
[ local_ca ]
dir = .
database = $dir/index.txt
new_certs_dir = $dir/newcerts
serial = $dir/serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[ any ]
commonName = supplied
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused
[ v3_ca ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CNF
mkdir -p newcerts; : > index.txt; echo 1000 > serial
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }
for ca in ca otherca; do
  key $ca
  openssl req -new -x509 -key $ca.key -subj "/CN=Vezmir test $ca" -days 3650 -config ca.cnf -extensions v3_ca -out $ca.pem
done
key inter
openssl req -new -key inter.key -subj "/CN=Vezmir test intermediate" -config ca.cnf -out inter.csr
printf 'basicConstraints=critical,CA:true,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n' > inter.ext
openssl ca -batch -notext -config ca.cnf -cert ca.pem -keyfile ca.key -days 3650 -extfile inter.ext -in inter.csr -out inter.pem 2>/dev/null
leaf() {
  key $1
  openssl req -new -key $1.key -subj "/CN=$1" -config ca.cnf -out $1.csr
  printf "basicConstraints=CA:false\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=$4\nsubjectAltName=$3\n" > $1.ext
  openssl ca -batch -notext -config ca.cnf -cert $2.pem -keyfile $2.key -startdate $5 -enddate $6 -extfile $1.ext -in $1.csr -out $1.pem 2>/dev/null
  if [ "$2" = inter ]; then cat $1.pem inter.pem > $1.chain.pem; else cp $1.pem $1.chain.pem; fi
}
SAN="DNS:localhost,IP:127.0.0.1,IP:::1"
leaf leaf inter "$SAN" serverAuth 20240101000000Z 20991231000000Z
leaf expired inter "$SAN" serverAuth 20200101000000Z 20210101000000Z
leaf notyet inter "$SAN" serverAuth 20980101000000Z 20991231000000Z
leaf wronghost inter "DNS:other.example" serverAuth 20240101000000Z 20991231000000Z
leaf unknownca otherca "$SAN" serverAuth 20240101000000Z 20991231000000Z
leaf clientonly inter "$SAN" clientAuth 20240101000000Z 20991231000000Z
key selfsigned
printf "basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=$SAN\n" > selfsigned.ext
openssl req -new -key selfsigned.key -subj "/CN=selfsigned" -config ca.cnf -out selfsigned.csr
openssl x509 -req -in selfsigned.csr -signkey selfsigned.key -days 3650 -extfile selfsigned.ext -out selfsigned.pem 2>/dev/null
cp selfsigned.pem selfsigned.chain.pem
)SCRIPT";

} // namespace

TestCertificates::TestCertificates()
{
    const std::string script = m_folder / "make-certificates.sh";
    WriteFile(script, kScript);
    // The script uses relative names, so it must run inside the folder; with && it does not start
    // at all if the cd fails.
    const std::string command = "cd '" + m_folder.Path() + "' && bash make-certificates.sh";
    // The script's "set -e" stops it at the first failing command, and that exit status arrives
    // here as nonzero.
    m_ok = std::system(command.c_str()) == 0;
    // ADD_FAILURE does not stop the test, so the object still gets built, possibly with some files
    // absent. Through Shared, the failure is recorded only once, during the first call.
    if (!m_ok)
        ADD_FAILURE() << "making the test certificates failed in " << m_folder.Path();
}

const TestCertificates& TestCertificates::Shared()
{
    static const TestCertificates shared;
    return shared;
}

// Takes a file name within the folder, such as "leaf.pem", writes "leaf.pem.der" beside it and
// returns those bytes, or an empty string if openssl fails. From a chain file openssl x509 reads
// just the first certificate, so the intermediate is left out. Each call runs openssl again.
std::string TestCertificates::Der(const std::string& pemFile) const
{
    const std::string der = m_folder / (pemFile + ".der");
    const std::string command = "openssl x509 -in '" + (m_folder / pemFile) +
                                "' -outform DER -out '" + der + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::string();
    return ReadFile(der);
}

} // namespace testsupport
