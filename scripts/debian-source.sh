# Sourced: fetch_debian_source PACKAGE DEST unpacks Debian's source package of that
# name into DEST/PACKAGE (once; again when Debian serves another version). apt reads
# a private list of source entries made from the system's Debian entries, so the
# system's own lists stay as they are, and checks every file against the archive's
# signed index as it does for binary packages.

debian_source_apt_dir() {
    local dir=$1
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
    # One-line entries and deb822 stanzas of Debian's archive, turned into source entries.
    grep -hE '^[[:space:]]*deb[[:space:]].*debian' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$dir/sources.list" || true
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        awk -v RS= -v ORS='\n\n' '/URIs:[^\n]*debian/' "$f" | sed -E 's/^Types:.*/Types: deb-src/'
    done >"$dir/sources.list.d/debian-src.sources"
}

debian_source_apt() {
    local dir=$1
    shift
    apt-get -q -o Dir::Etc::SourceList="$dir/sources.list" \
        -o Dir::Etc::SourceParts="$dir/sources.list.d" \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
        -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=/dev/null \
        "$@"
}

# Updates the private lists once per call of the calling script.
debian_source_lists_ready() {
    local dir=$1
    [[ -n ${tessaline_source_lists_updated:-} ]] && return 0
    debian_source_apt_dir "$dir"
    debian_source_apt "$dir" update -qq >/dev/null
    tessaline_source_lists_updated=1
}

fetch_debian_source() {
    local package=$1
    mkdir -p "$2"
    local dest
    dest=$(cd "$2" && pwd)
    local dir=$dest/.apt
    debian_source_lists_ready "$dir"
    local version
    version=$(debian_source_apt "$dir" source --print-uris "$package" 2>/dev/null |
        sed -nE 's/^.* [^ ]+_([^_ ]+)\.dsc [0-9]+ .*/\1/p' | head -n1)
    [[ -n $version ]] || { echo "Debian has no source package $package" >&2; return 1; }
    [[ $(cat "$dest/$package/.debian-version" 2>/dev/null) == "$version" ]] && return 0
    echo "fetching Debian's source package $package $version" >&2
    local work
    work=$(mktemp -d "$dest/.fetch-XXXXXX")
    chmod 755 "$work" # apt downloads as its own user
    (cd "$work" && debian_source_apt "$dir" source -qq "$package" >/dev/null)
    local unpacked
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
    [[ -d $unpacked ]] || { echo "the source of $package did not unpack" >&2; rm -rf "$work"; return 1; }
    rm -rf "${dest:?}/$package"
    mv "$unpacked" "$dest/$package"
    echo "$version" >"$dest/$package/.debian-version"
    rm -rf "$work"
}
