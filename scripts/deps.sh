#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, scripts/package.sh and the program need,
# when missing. Every program those call comes with one of these packages (or one they bring,
# or Debian's essential ones): the test deps_bring_every_program checks it
# (tools/deps/programs_check.py), and scripts/fresh_debian_test.sh runs the whole test command
# on a fresh Debian 12 system.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  # The linker of the build (several times faster than GNU ld; the build is mostly linking)
  mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev
  fonts-liberation2 fonts-dejavu-core fonts-wine
  # The program's database server and the tools its set-up runs (mariadb-install-db reads its
  # options with my_print_defaults, of the client's core); the tests' client tools. Not the system
  # server package, which would run a database server as root at every boot.
  libmariadb-dev mariadb-server-core mariadb-client-core mariadb-client
  libcurl4-openssl-dev libzip-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libgif-dev
  libcairo2-dev libcups2-dev libsodium-dev libpixman-1-dev
  # A code read from a PDF's first pages: the pages drawn by poppler onto cairo
  libpoppler-glib-dev
  xvfb xauth xdotool imagemagick
  # Window tests also run under a window manager of a real desktop
  openbox
  # Report tests read the PDF files back (pdftotext, pdfinfo, pdftoppm)
  poppler-utils
  libx11-dev libxext-dev
  # HTTP tests: a self-signed https server made at test time
  openssl
  # Download and mail tests: TLS test servers with a certificate authority of their own
  libssl-dev
  # D-Bus client (desktop portal dialogs, tray); tests run a private bus daemon
  libsystemd-dev dbus-daemon
  # The database password in the session's Secret Service (libsecret); its tests run a real
  # GNOME Keyring on a private bus
  libsecret-1-dev gnome-keyring
  # entries: dates and amounts are checked under the Brazilian process locale too
  locales
  # The statement reader's benchmark compares it with libofx
  libofx-dev
  # The entries exported as a spreadsheet (.xlsx); its tests open the workbook with another
  # reader (openpyxl)
  libxlsxwriter-dev python3-openpyxl
  # ... and with LibreOffice headless (soffice --convert-to csv), whose sheets must equal the CSV
  libreoffice-calc-nogui
  # Payment codes read from pictures (zbar); the tests draw their QR codes with libqrencode
  libzbar-dev libqrencode-dev
  # The program opens folders and addresses with xdg-open
  xdg-utils
  # Test scripts: processes by name, the package test's users and mounts, Python helpers,
  # windows listed and X events watched
  procps passwd mount python3 x11-utils
  # scripts/package.sh: the libraries' packages and Debian's build flags (dpkg-dev), the date
  # of the last commit, and the checks of the package, its menu entry and its metainfo
  dpkg-dev git lintian desktop-file-utils appstream
  # The package test: file types as the desktop reads them (gio, the MIME database)
  libglib2.0-bin shared-mime-info
  # The fuzz build (clang's libFuzzer), configured and built whole by a test; libFuzzer itself,
  # its FuzzedDataProvider.h and the sanitizers' runtimes are only a recommendation of clang's
  clang libclang-rt-dev
  # scripts/fresh_debian_test.sh and scripts/fresh_shared_server.sh (by hand): fresh Debian
  # systems and their networks
  debootstrap iproute2
)

# --list: the list alone, for the check that every program the scripts and tests call comes
# with it (tools/deps/programs_check.py).
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

# One query for all of them: one per package took seconds of every start of the program.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# entries: the Brazilian locale, so tests can run the screens under it
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO localedef -i pt_BR -f UTF-8 pt_BR.UTF-8 || echo "pt_BR.UTF-8 could not be made"
fi
