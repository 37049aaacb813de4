#!/usr/bin/env bash
# Builds the Debian package dist/fintaro_<version>_amd64.deb from this clone: the programs in
# /usr/bin, the control library in /usr/lib/fintaro, what the programs read in
# /usr/share/fintaro, and the desktop's entry, icons, file types, metainfo and manual pages.
# The version is the one of CMakeLists.txt's project(); the dependencies are those dpkg-shlibdeps
# finds in the programs, the database server's core the program runs and the fonts it maps.
# lintian (any tag not overridden with its reason, information ones too), appstreamcli and
# desktop-file-validate check the result. The screenshots the package carries are taken here
# (packaging/captura.sh).
# Usage: scripts/package.sh            (BUILD_DIR chooses the build folder, as for test.sh; JOBS the
#                                        build's jobs, all the cores by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
. "$root/scripts/build_dir.sh"
build="$(fintaro_build_dir "$root")"
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fintaro fintaro-setup fintaro-extrato pelisk2012 \
  fintaro_structure_db fintaro_side_files fintaro_paginas_manual

version="$(sed -n 's/^project(Fintaro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "package.sh: no version in CMakeLists.txt" >&2; exit 1; }
arch="$(dpkg --print-architecture)"
deb="$root/dist/fintaro_${version}_${arch}.deb"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/fintaro"
mkdir -m 0755 "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

# What a package ships: no debugging symbols, manual pages and the changelog compressed, files
# readable by everyone, nothing of the build folder's paths.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage"/usr/bin/* \
  "$stage"/usr/lib/fintaro/*.so
gzip -9n "$stage"/usr/share/man/man1/*.1

# The screenshots software centres show (the main window, the review of an imported statement
# and the financial statement), taken of the programs just staged under an X server of 1024x600;
# the package's own AppStream catalog names them in the installed tree through media_baseurl (a
# metainfo file may only name a web address: docs/package.md).
capturas="$stage/usr/share/fintaro/capturas"
"$root/packaging/captura.sh" "$stage/usr/bin/fintaro" "$capturas" >/dev/null
imagens=()
for captura in "$capturas"/*.png; do
  read -r largura altura < <(identify -format '%w %h\n' "$captura")
  nome="$(basename "$captura")"
  imagens+=(-e "s|<image>[^<]*/$nome</image>|<image type=\"source\" width=\"$largura\" height=\"$altura\">capturas/$nome</image>|")
done
mkdir -p "$stage/usr/share/swcatalog/xml"
catalogo="$(
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<components version="0.16" origin="fintaro" media_baseurl="file:///usr/share/fintaro">'
  sed -e '/^<?xml/d' \
      -e 's|^\( *\)<id>.*</id>$|&\n\1<pkgname>fintaro</pkgname>|' \
      "${imagens[@]}" \
      "$stage/usr/share/metainfo/br.com.fintaro.Fintaro.metainfo.xml"
  echo '</components>'
)"
# Every screenshot the metainfo names is one taken here.
if grep -q '<image>' <<<"$catalogo"; then
  echo "package.sh: the metainfo names screenshots that were not taken:" >&2
  grep '<image>' <<<"$catalogo" >&2
  exit 1
fi
gzip -9n <<<"$catalogo" > "$stage/usr/share/swcatalog/xml/fintaro.xml.gz"
doc="$stage/usr/share/doc/fintaro"
mkdir -p "$doc"
# What lintian reads as misspelt English and stays as it is, each with its reason (docs/package.md).
install -D -m 0644 "$root/packaging/lintian-overrides" "$stage/usr/share/lintian/overrides/fintaro"
cat > "$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Fintaro
Upstream-Contact: Fintaro <suporte@fintaro.com.br>

Files: *
Copyright: 2026 Fintaro
License: proprietary
 All rights reserved.
COPYRIGHT
printf 'fintaro (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- Fintaro <suporte@fintaro.com.br>  %s\n' \
  "$version" "$version" "$(date -R -d @"${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")" \
  | gzip -9n > "$doc/changelog.gz"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*
chmod 0644 "$stage"/usr/lib/fintaro/*.so

# The libraries the programs link, as Debian's packages name them.
mkdir -p "$work/shlibs/debian"
printf 'Source: fintaro\n\nPackage: fintaro\nArchitecture: any\n' > "$work/shlibs/debian/control"
shlibs="$(cd "$work/shlibs" && dpkg-shlibdeps -O "$stage"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
# The database server each user's program runs (its own core, not the system's server package,
# which would start a server as root at every boot) and the client tools its set-up calls
# (mariadb-install-db reads its options with my_print_defaults), the fonts fonts.conf maps the
# forms' fonts to, and xdg-open for folders. Nothing of the package runs at boot.
depends="$shlibs, mariadb-server-core, mariadb-client-core, fonts-liberation2, fonts-dejavu-core, fonts-wine, xdg-utils"

mkdir -m 0755 "$stage/DEBIAN"
# Removing the package stops the users' servers of this program (packaging/prerm).
install -m 0755 "$root/packaging/prerm" "$stage/DEBIAN/prerm"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: fintaro
Version: $version
Architecture: $arch
Maintainer: Fintaro <suporte@fintaro.com.br>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: misc
Priority: optional
Homepage: https://fintaro.com.br/
Description: personal and small business finance manager
 Fintaro keeps the accounts, contacts and categories of a person or a small
 business, and records income and expenses in one amount or in instalments,
 and transfers between accounts. It shows the balances, a monthly chart and
 the financial statement, prints reports as PDF and makes backups that
 restore whole. Its interface is in Brazilian Portuguese.
 .
 The data live in a MariaDB server that the program runs for each user of
 the machine, in that user's own folder.
CONTROL
chmod 0644 "$stage/DEBIAN/control"

mkdir -p "$root/dist"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

# No path of the build folder or of this clone in any file of the package.
if grep -rlaF -e "$build" -e "$root" "$stage/usr" >/dev/null; then
  echo "package.sh: these files name the build folder or the clone:" >&2
  grep -rlaF -e "$build" -e "$root" "$stage/usr" >&2
  exit 1
fi
desktop-file-validate "$stage/usr/share/applications/fintaro.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/br.com.fintaro.Fintaro.metainfo.xml" >/dev/null
# Every tag fails the package, information ones too, but those overridden with their reason
# (packaging/lintian-overrides). Some overridden texts are pieces that the compiler's layout
# makes and that come and go with the code around them: an override left without its tag is
# not reported.
lintian --display-info --fail-on none "$deb" > "$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt" >&2; exit 1; }
if grep -E '^[EWI]: ' "$work/lintian.txt" | grep -v ' mismatched-override ' >&2; then
  echo "package.sh: lintian has the tags above for the package" >&2
  exit 1
fi
echo "$deb"
