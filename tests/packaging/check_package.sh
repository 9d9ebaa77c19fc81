#!/usr/bin/env bash
# Builds the Debian package and checks what an operator installs: the program's folder under
# /opt/tavolin owned by root, the system files, the declared dependencies, the maintainer
# scripts, and a program whose libraries all resolve once the package is unpacked.
set -euo pipefail
build=${TAVOLIN_BUILD_DIR:?}
cmake --build "$build" --target package >/dev/null
deb=$(ls -t "$build"/tavolin_*_amd64.deb | head -n1)
work=$(mktemp -d /tmp/tavolin-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -f "$deb" Package | grep -qx tavolin || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins libcurl4 libcups2 libisoburn1 adduser openbox; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -c "$deb" >"$work/list"
for path in ./opt/tavolin/tavolin ./opt/tavolin/idiomes/esp.ini ./opt/tavolin/BD/data.mdb ./opt/tavolin/infoTavolin.ini \
  ./opt/tavolin/openbox/rc.xml ./opt/tavolin/tavolin-session ./etc/tavolin/tavolin-platform.ini \
  ./usr/lib/systemd/user/tavolin.service ./usr/share/xsessions/tavolin.desktop \
  ./usr/share/doc/tavolin/README.Debian ./usr/lib/tavolin/install-release \
  ./opt/tavolin/presentacio_ing/imatges1024/image8.jpg ./opt/tavolin/presentacio_ang/presentacio.odp; do
  grep -q " $path\( \|$\)" "$work/list" || fail "$path missing"
done
grep -q ' ./opt/tavolin/tavolin-platform.ini -> /etc/tavolin/tavolin-platform.ini$' "$work/list" ||
  fail "the program's platform file is not a link to /etc"
# Everything belongs to root, and nothing lands outside the package's own places.
awk '{ print $2 }' "$work/list" | grep -v '^root/root$' && fail "a file not owned by root"
awk '{ print $6 }' "$work/list" | grep -Ev '^\./($|opt/($|tavolin/)|etc/($|tavolin/|sudoers\.d/)|usr/($|lib/($|systemd/|tavolin/)|share/($|doc/|xsessions/)))' &&
  fail "a file outside the package's places"

# The one command the kiosk's user may run as root: readable by root alone, as sudo wants it.
grep -q '^-r--r----- root/root .* ./etc/sudoers.d/tavolin$' "$work/list" || fail "the sudoers rule's mode"

dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/sudoers.d/tavolin "$work/control/conffiles" || fail "the sudoers rule is no conffile"
grep -qx /etc/tavolin/tavolin-platform.ini "$work/control/conffiles" || fail "platform file is no conffile"
grep -q 'adduser --system' "$work/control/postinst" || fail "postinst creates no user"
grep -q 'systemctl\|service' "$work/control/postinst" && fail "postinst starts something"
grep -q '^Type=notify$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/user/tavolin.service) ||
  fail "the service is not Type=notify"

dpkg-deb -x "$deb" "$work/root"
if ldd "$work/root/opt/tavolin/tavolin" | grep -q 'not found'; then
  ldd "$work/root/opt/tavolin/tavolin" >&2
  fail "unresolved libraries"
fi
grep -q '^datafolder=/var/lib/tavolin' "$work/root/etc/tavolin/tavolin-platform.ini" || fail "no data folder"
echo "package $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, $(wc -l <"$work/list") entries"
