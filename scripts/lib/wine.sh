# Wine sessions of the scripts and tests (source this file): the loader for
# 32- or 64-bit prefixes, making a prefix, and ending a prefix's session.
# Every script that starts or ends Wine does it through these.

wineserver=/usr/lib/wine/wineserver

# wine_env: the environment every Wine program here runs with: no debug
# output, and no offer to install Mono or Gecko into a new prefix.
wine_env() {
  export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

# wine_loader win32|win64: the Wine loader that runs a prefix of that kind.
wine_loader() {
  case $1 in
    win32) echo /usr/lib/wine/wine ;;
    win64) echo /usr/lib/wine/wine64 ;;
    *) echo "unknown Wine architecture: $1" >&2; return 1 ;;
  esac
}

# end_wine [PREFIX]: ends the Wine session of PREFIX (default $WINEPREFIX),
# its programs and its wineserver, and waits until it is gone.
end_wine() {
  local prefix=${1:-${WINEPREFIX:-}}
  [ -n "$prefix" ] && [ -d "$prefix" ] || return 0
  WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix "$wineserver" -w >/dev/null 2>&1 || true
}

# hold_session PREFIX win32|win64: makes the prefix unless it is ready and
# starts its Wine server for good, until end_wine. Test programs run one
# after another then never meet a server that is shutting down: Wine refuses
# a program that connects just as the server exits ("wine client error:0:
# recvmsg: connection reset"), and a server started by a test program ends
# as that program's last output closes, which is when a test runner starts
# the next one. The server's output goes nowhere; as root it runs without
# CAP_DAC_OVERRIDE (it opens the files), so read-only files behave as on
# Windows for every program of the session.
hold_session() {
  local prefix=$1 arch=$2 caps=()
  ensure_prefix "$prefix" "$arch"
  end_wine "$prefix"
  [ "$(id -u)" != 0 ] || caps=(setpriv --bounding-set=-dac_override --inh-caps=-dac_override)
  WINEPREFIX=$prefix "${caps[@]}" "$wineserver" -p </dev/null >/dev/null 2>&1
}

# remove_prefix PREFIX: ends its session and removes it.
remove_prefix() {
  end_wine "$1"
  rm -rf "$1" "$1.lock" "$1.boot.log"
}

# ensure_prefix PREFIX win32|win64: makes the prefix unless it is ready,
# with Wine's window manager integration off so hidden windows cost no wait.
# Several programs may ask at once; one makes it. Making it is retried on a
# clean folder should Wine fail at it, and what Wine said is shown when it
# keeps failing.
ensure_prefix() {
  local prefix=$1 arch=$2
  [ -f "$prefix/.ready" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/.ready" ] && exit 0
    wine_env
    local wine attempt log="$prefix.boot.log"
    wine=$(wine_loader "$arch")
    for attempt in 1 2 3; do
      if WINEPREFIX=$prefix WINEARCH=$arch "$wine" wineboot --init >"$log" 2>&1 &&
         WINEPREFIX=$prefix "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1; then
        touch "$prefix/.ready"
        exit 0
      fi
      echo "making the $arch Wine prefix $prefix failed (attempt $attempt)" >&2
      end_wine "$prefix"
      rm -rf "$prefix"
    done
    tail -20 "$log" >&2
    exit 1
  ) 9>"$prefix.lock"
}


# kernel_runs_32bit: whether this kernel runs 32-bit x86 programs (IA32
# emulation), tried with a tiny static one that exits with 42. Needs only
# binutils.
kernel_runs_32bit() {
  local dir status=1
  dir=$(mktemp -d)
  printf '.globl _start\n_start:\n movl $1, %%eax\n movl $42, %%ebx\n int $0x80\n' >"$dir/exit42.s"
  if as --32 -o "$dir/exit42.o" "$dir/exit42.s" 2>/dev/null &&
     ld -m elf_i386 -o "$dir/exit42" "$dir/exit42.o" 2>/dev/null; then
    status=0
    "$dir/exit42" 2>/dev/null || status=$?
  fi
  rm -rf "$dir"
  [ "$status" = 42 ]
}

# wine32_missing_reason: empty when 32-bit Wine runs here, else why not.
wine32_missing_reason() {
  if ! kernel_runs_32bit; then
    echo "this kernel does not run 32-bit x86 programs"
  elif ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "32-bit Wine (wine32:i386) is not installed; scripts/bootstrap installs it"
  fi
}
