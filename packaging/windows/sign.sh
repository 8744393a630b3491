#!/usr/bin/env bash
# Signs one Windows file in place with Authenticode (Debian's osslsigncode) and checks the
# signature; scripts/windows.sh runs it for the programs, the uninstaller and the setup when
# PULVANE_SIGN_PFX is set.
#   PULVANE_SIGN_PFX            the code-signing certificate with its private key (PKCS#12)
#   PULVANE_SIGN_PASSWORD_FILE  a file whose first line is that file's password (the password
#                               itself never goes into the environment or a command line)
#   PULVANE_SIGN_TIMESTAMP      a time-stamping server's URL (optional; a signature without a
#                               time stamp stops being valid when the certificate expires)
#   PULVANE_SIGN_CA             the certificates the check trusts (default: the system's)
#   PULVANE_SIGN_URL            the address shown with the signature (optional)
set -euo pipefail
file=$1
args=(-pkcs12 "$PULVANE_SIGN_PFX" -h sha256 -n Pulvane)
if [ -n "${PULVANE_SIGN_PASSWORD_FILE:-}" ]; then args+=(-readpass "$PULVANE_SIGN_PASSWORD_FILE"); fi
if [ -n "${PULVANE_SIGN_URL:-}" ]; then args+=(-i "$PULVANE_SIGN_URL"); fi
if [ -n "${PULVANE_SIGN_TIMESTAMP:-}" ]; then args+=(-ts "$PULVANE_SIGN_TIMESTAMP"); fi
rm -f "$file.signed"
osslsigncode sign "${args[@]}" -in "$file" -out "$file.signed" >/dev/null
mv "$file.signed" "$file"
ca=${PULVANE_SIGN_CA:-/etc/ssl/certs/ca-certificates.crt}
if ! osslsigncode verify -CAfile "$ca" -in "$file" >"$file.verify.log" 2>&1; then
  cat "$file.verify.log" >&2
  rm -f "$file.verify.log"
  echo "the signature of $file does not verify" >&2
  exit 1
fi
rm -f "$file.verify.log"
