#!/usr/bin/env bash
# The packaging stage of CI, as root on a Debian 12 machine: builds the packages, validates them,
# installs them with apt, starts the installed programs, and purges them again. It leaves the
# machine as it found it and may run again.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$here/build}"
packages="$build/packages"
names=(orvexcode orvexcode-boardsim orvexit-teacher orvexit-servers)
started=$SECONDS

tools=(lintian desktop-file-utils appstream systemd xvfb xauth)
missing=()
for tool in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q "install ok installed" || missing+=("$tool")
done
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

scratch="$(mktemp -d)"
pids=()
# The packages apt brings in for ours go again with them, so the machine ends as it began.
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
installed >"$scratch/packages-before.txt"
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${names[@]}" >/dev/null 2>&1 || true
  local brought
  brought=$(installed | comm -13 "$scratch/packages-before.txt" -)
  if [ -n "$brought" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $brought >/dev/null
  fi
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  purge || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A run that stopped half-way left our packages behind.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${names[@]}" >/dev/null 2>&1 || true
installed >"$scratch/packages-before.txt"

echo "== packages"
bash "$here/scripts/package.sh"
for deb in "$packages"/*.deb; do
  echo "-- $(basename "$deb")"
  dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Installed-Size\):/  \1:/p'
done

echo "== lintian"
# Errors fail the stage; warnings are shown.
lintian --fail-on error --no-tag-display-limit "$packages"/*.deb

echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate "$here"/packaging/desktop/*.desktop
for metainfo in "$here"/packaging/metainfo/*.xml; do
  appstreamcli validate --no-net --explain "$metainfo"
done

# What the machine holds outside the places a package may leave data in, to compare after the purge.
before="$scratch/before.txt"
find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
  -o -path /var/cache -o -path /var/log -o -path /root -o -path /home -o -path /work -o -path /var/lib \
  -o -path /etc \) -prune -o -print 2>/dev/null | sort >"$before"

echo "== apt-get install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$packages"/orvexcode_*.deb "$packages"/orvexcode-boardsim_*.deb "$packages"/orvexit-teacher_*.deb \
  "$packages"/orvexit-servers_*.deb >/dev/null
dpkg-query -W "${names[@]}"
echo "== systemd-analyze verify"
systemd-analyze verify /lib/systemd/system/orvexit-callcenter.service /lib/systemd/system/orvexit-relay.service
echo "units verified"
for unit in orvexit-callcenter.service orvexit-relay.service; do
  [ "$(systemctl is-enabled "$unit" 2>/dev/null || true)" = disabled ] || { echo "$unit is not disabled"; exit 1; }
done
echo "services installed disabled"

echo "== the installed orvexcode, started without arguments"
export XDG_RUNTIME_DIR="$scratch/run" XDG_STATE_HOME="$scratch/state" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" HOME="$scratch/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
(cd "$scratch" && ORVEX_REPORT_FIRST_PAINT=1 QTWEBENGINE_DISABLE_SANDBOX=1 timeout 90 \
  xvfb-run -a -s "-screen 0 1280x1024x24" orvexcode >"$scratch/orvexcode.out" 2>&1 &
  echo $! >"$scratch/orvexcode.pid")
painted=
for _ in $(seq 1 900); do
  if painted=$(grep -m1 "^First page painted: " "$scratch/orvexcode.out"); then break; fi
  sleep 0.1
done
{ pkill -TERM -P "$(cat "$scratch/orvexcode.pid")" || true; kill "$(cat "$scratch/orvexcode.pid")" || true; } 2>/dev/null
[ -n "$painted" ] || { echo "orvexcode painted no page:"; cat "$scratch/orvexcode.out"; exit 1; }
echo "$painted"
case "$painted" in
  *"file:///usr/lib/orvexit/"*) ;;
  *) echo "the first page is not the bundled start page"; exit 1 ;;
esac

echo "== the installed servers with their shipped settings, on loopback"
# Under systemd through their units; on a machine without it (CI's containers) the units' own
# start lines run as the units run them: as the services' user, in their state folders.
if [ -d /run/systemd/system ]; then
  systemctl start orvexit-callcenter.service orvexit-relay.service
else
  for name in callcenter relay; do
    install -d -o orvexit -g orvexit -m 0750 "/var/lib/orvexit-$name"
  done
  ln -sfn /etc/orvexit/callcenter.ini /var/lib/orvexit-callcenter/callcenter.ini
  runuser -u orvexit -- env XDG_STATE_HOME=/var/lib/orvexit-callcenter/state \
    /usr/lib/orvexit/callcenter --data /var/lib/orvexit-callcenter >"$scratch/callcenter.out" 2>&1 &
  pids+=($!)
  # shellcheck disable=SC1091
  RELAY_OPTIONS=$(. /etc/orvexit/relay.conf && echo "$RELAY_OPTIONS")
  # shellcheck disable=SC2086
  runuser -u orvexit -- env XDG_STATE_HOME=/var/lib/orvexit-relay/state \
    /usr/lib/orvexit/relay $RELAY_OPTIONS >"$scratch/relay.out" 2>&1 &
  pids+=($!)
fi
for _ in $(seq 1 100); do
  ss -ltn | grep -q ':41000 ' && ss -ltn | grep -q ':8282 ' && break
  sleep 0.1
done
ss -ltn | grep -E ':(41000|8282) '
"$build/tests/packaging_student_login" 127.0.0.1 41000 ci-student
echo "a student logged in to the installed call center"
if [ -d /run/systemd/system ]; then
  systemctl stop orvexit-callcenter.service orvexit-relay.service
else
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
fi

echo "== purge"
purge
after="$scratch/after.txt"
find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
  -o -path /var/cache -o -path /var/log -o -path /root -o -path /home -o -path /work -o -path /var/lib \
  -o -path /etc \) -prune -o -print 2>/dev/null | sort >"$after"
left="$(comm -13 "$before" "$after")"
if [ -n "$left" ]; then
  echo "left after purge:"
  echo "$left"
  exit 1
fi
echo "nothing left outside /var/lib and /etc"
echo "== packaging stage took $((SECONDS - started)) s"
