#!/bin/sh
# Makes the test site's certificates in OUTDIR: a test certificate authority (ca.pem), a server
# certificate it signs for every given host (server.pem, server.key), and an unrelated second
# authority (untrusted-ca.pem) for tests of failed verification.
# Usage: make-certs.sh OUTDIR HOST...
set -eu
out=$1
shift
days=36500
mkdir -p "$out"
work=$(mktemp -d "$out/certs.XXXXXX")
trap 'rm -rf "$work"' EXIT

san="DNS:localhost,IP:127.0.0.1"
for host in "$@"; do
    san="$san,DNS:$host"
done

newca() {
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$work/$1.key" -out "$work/$1.pem" -days $days -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
newca ca "Lotscope Test CA"
newca untrusted-ca "Lotscope Untrusted Test CA"

openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=$1" 2>/dev/null
cat > "$work/server.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$san
EXT
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
    -out "$work/server.pem" -days $days -extfile "$work/server.ext" 2>/dev/null

# Moved into place last, so an interrupted run leaves no half set behind.
for f in untrusted-ca.pem server.key server.pem ca.pem; do
    mv "$work/$f" "$out/$f"
done
