#!/usr/bin/env bash
# The packaged terminal's release installer checks a release before anything is installed: a
# signed manifest, every file's hash, nothing unlisted, one tavolin package. Run in its
# verify-only mode on releases made here; nothing is installed.
set -euo pipefail
tool="$(dirname "$(readlink -f "$0")")/../../packaging/install-release"
work=$(mktemp -d /tmp/tavolin-release-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null
openssl pkey -in key.pem -pubout -out key.pub
openssl genpkey -algorithm ed25519 -out other.pem 2>/dev/null

package() { # NAME VERSION FILE
  mkdir -p "pkg/DEBIAN"
  printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: t <t@t.invalid>\nDescription: t\n' "$1" "$2" >pkg/DEBIAN/control
  dpkg-deb --build pkg "$3" >/dev/null
  rm -rf pkg
}
# A release folder holding FILES, its manifest signed with KEY.
release() { # DIR KEY FILES...
  local dir=$1 key=$2
  shift 2
  { echo "tavolin-release 1"; echo "version 10"
    for f in "$@"; do echo "sha256 $(sha256sum "$dir/$f" | cut -d' ' -f1)  $f"; done; } >"$dir/release.manifest"
  openssl pkeyutl -sign -rawin -inkey "$key" -in "$dir/release.manifest" -out "$dir/release.manifest.sig"
}
verify() { TAVOLIN_RELEASE_DIR="$1" TAVOLIN_RELEASE_KEY="$work/key.pub" "$tool" --verify-only 2>"$work/why"; }
expect_refused() { # DIR REASON
  if verify "$1"; then echo "FAIL: $1 accepted" >&2; exit 1; fi
  grep -q "$2" "$work/why" || { echo "FAIL: $1: expected '$2', got: $(cat "$work/why")" >&2; exit 1; }
}
fresh() { rm -rf "$1"; mkdir "$1"; printf '#!/bin/sh\n' >"$1/setup"; package tavolin 99.0 "$1/tavolin_99.0_all.deb"; }

fresh good
release good key.pem setup tavolin_99.0_all.deb
verify good || { cat why >&2; exit 1; }

fresh tampered
release tampered key.pem setup tavolin_99.0_all.deb
echo x >>tampered/setup
expect_refused tampered "does not match its hash"

fresh extra
release extra key.pem setup tavolin_99.0_all.deb
echo x >extra/unlisted
expect_refused extra "not in the manifest"

fresh foreign
release foreign other.pem setup tavolin_99.0_all.deb
expect_refused foreign "signature does not verify"

fresh linked
release linked key.pem setup tavolin_99.0_all.deb
ln -s /etc/passwd linked/passwd
expect_refused linked "not a plain file"

fresh other
rm other/tavolin_99.0_all.deb
package coreutils 99.0 other/coreutils_99.0_all.deb
release other key.pem setup coreutils_99.0_all.deb
expect_refused other "not a tavolin package"

fresh two
package tavolin 99.1 two/tavolin_99.1_all.deb
release two key.pem setup tavolin_99.0_all.deb tavolin_99.1_all.deb
expect_refused two "exactly one package"

fresh escape
release escape key.pem setup tavolin_99.0_all.deb
{ cat escape/release.manifest; echo "sha256 0  ../setup"; } >escape/m && mv escape/m escape/release.manifest
openssl pkeyutl -sign -rawin -inkey key.pem -in escape/release.manifest -out escape/release.manifest.sig
expect_refused escape "not plain"
echo "install-release: 8 releases checked"
