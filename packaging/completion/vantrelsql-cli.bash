# bash completion for vantrelsql-cli: commands, options, their values, and
# the table and module names of the data file on the command line (asked of
# vantrelsql-cli itself, so they are the names the recovery sees).

# The objects of the data file whose type code is one of $2 (U user table, S
# system table, V view, P procedure, FN/IF/TF function, TR trigger, D default,
# C check constraint), one name a line. $1: the global options and the file.
_vantrelsql_cli_objects() {
  local -a query=("${!1}")
  local types=$2
  # The last of query is the file as typed (quotes, escapes, a ~ of its
  # own); the command goes before it.
  local file=${query[-1]}
  case $file in
    \'*\' | \"*\") file=${file:1:${#file}-2} ;;
    *) file=${file//\\/} ;;
  esac
  [[ $file == "~/"* ]] && file=$HOME/${file#"~/"}
  "${query[@]:0:${#query[@]}-1}" tables "$file" 2>/dev/null |
    awk -F'\t' -v types=" $types " '{ t = $1; gsub(/ /, "", t) } index(types, " " t " ") { print $4 }'
}

# Offers the lines of $1 that start with $2, a name with a space or a quote
# escaped for the shell.
_vantrelsql_cli_offer() {
  local line prefix=$2
  local IFS=$'\n'
  for line in $1; do
    [[ $line == "$prefix"* ]] || continue
    [[ $line == *[[:space:]\'\"\\\$\`\;\&\|\(\)\<\>]* ]] && printf -v line '%q' "$line"
    COMPREPLY+=("$line")
  done
}

_vantrelsql_cli() {
  local cur prev words cword
  _init_completion -n =: || return

  local commands="info page tables schema module rows dump report snapshot backup
    export-scripts export-csv export-sqlite export-db"
  local globals="--mode --show-deleted --deep-scan --collation --ansi-codepage --log-folder
    --snapshot --backup-set --backup-file --ndf --ndf-folder --json --help --version"
  # Global options that take a value.
  local valued="--mode|--collation|--ansi-codepage|--log-folder|--snapshot|--backup-set|--backup-file|--ndf|--ndf-folder"

  # The command, its arguments so far (options left out), and what the
  # file's names are asked with (the global options that change them).
  local i command="" sub="" w
  local -a args=() query=("${words[0]}")
  for ((i = 1; i < cword; i++)); do
    w=${words[i]}
    if [[ -z $command ]]; then
      if [[ $w == @($valued) ]]; then
        case $w in
          --mode | --collation | --ansi-codepage | --snapshot | --backup-set | --backup-file | --ndf | --ndf-folder)
            query+=("$w" "${words[i + 1]}") ;;
        esac
        ((i++))
      elif [[ $w == --show-deleted || $w == --deep-scan ]]; then
        query+=("$w")
      elif [[ $w != -* ]]; then
        command=$w
      fi
    elif [[ $w == -* ]]; then
      # Options of commands that take a value: skip the value too.
      [[ $w == @(--limit|--format|--file-id|--tables|--system-tables|--encoding|--null|--server|--database|--user|--password-env|--provider|--driver|--login-timeout) ]] && ((i++))
    elif [[ ( $command == snapshot || $command == backup ) && -z $sub ]]; then
      sub=$w
    else
      args+=("$w")
    fi
  done

  case $prev in
    --mode) mapfile -t COMPREPLY < <(compgen -W "standard advanced" -- "$cur"); return ;;
    --format) mapfile -t COMPREPLY < <(compgen -W "tsv csv json jsonl" -- "$cur"); return ;;
    --encoding) mapfile -t COMPREPLY < <(compgen -W "utf8 utf8-bom utf16le" -- "$cur"); return ;;
    --log-folder) _filedir -d; return ;;
    --snapshot) _filedir '@(MDBVNT|mdbvnt)'; return ;;
    --backup-file | --ndf) _filedir; return ;;
    --ndf-folder) _filedir -d; return ;;
    --collation)
      # Where the program finds it: beside itself, in ../share/vantrelsql,
      # or where the packages put it.
      local table dir
      dir=$(type -P "${words[0]}" 2>/dev/null)
      dir=${dir%/*}
      for table in "$dir/collation.txt" "$dir/../share/vantrelsql/collation.txt" \
        /usr/share/vantrelsql/collation.txt /usr/local/share/vantrelsql/collation.txt; do
        if [[ -r $table ]]; then
          mapfile -t COMPREPLY < <(cut -f1 "$table" | grep -- "^$cur")
          return
        fi
      done
      return ;;
    --tables | --system-tables)
      [[ ${#args[@]} -ge 1 ]] || return
      local types=U
      [[ $prev == --system-tables ]] && types=S
      # A comma list: complete its last name.
      local head="" last=$cur
      if [[ $cur == *,* ]]; then head=${cur%,*},; last=${cur##*,}; fi
      local names
      query+=("${args[0]}")
      names=$(_vantrelsql_cli_objects query[@] "$types")
      local -a found=()
      COMPREPLY=()
      _vantrelsql_cli_offer "$names" "$last"
      for w in "${COMPREPLY[@]}"; do found+=("$head$w"); done
      COMPREPLY=("${found[@]}")
      compopt -o nospace 2>/dev/null
      return ;;
    --limit | --file-id | --null | --server | --database | --user | --password-env | --provider | \
      --driver | --login-timeout | --ansi-codepage | --backup-set)
      return ;;
  esac

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$globals" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return
  fi

  if [[ $cur == -* ]]; then
    local options=""
    case $command in
      info | report | backup) options="--json" ;;
      page) options="--file-id" ;;
      tables) options="--tree --json" ;;
      schema) options="--json" ;;
      rows) options="--limit --display --format --with-origin --skip-suspect-pages" ;;
      dump) options="--with-origin --skip-suspect-pages" ;;
      export-scripts) options="--tables --system-tables --schema-only --one-insert-per-row --all-max --collate --skip-keys --inline-large-values" ;;
      export-csv) options="--tables --encoding --null --with-origin" ;;
      export-sqlite) options="--tables --schema-only --force" ;;
      export-db) options="--server --database --user --password-env --provider --driver --login-timeout
        --use-existing --schema-only --skip-keys --all-max --collate --tables" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi

  local n=${#args[@]}
  case $command in
    snapshot)
      if [[ -z $sub ]]; then mapfile -t COMPREPLY < <(compgen -W "save" -- "$cur"); return; fi
      if ((n == 0)); then _filedir '@(mdf|MDF|ndf|NDF|bak|BAK)'; else _filedir '@(MDBVNT|mdbvnt)'; fi ;;
    backup)
      if [[ -z $sub ]]; then mapfile -t COMPREPLY < <(compgen -W "list extract" -- "$cur"); return; fi
      if [[ $sub == extract && $n -ge 1 ]]; then _filedir; else _filedir '@(bak|BAK)'; fi ;;
    rows | schema | module)
      if ((n == 0)); then
        _filedir '@(mdf|MDF|ndf|NDF|bak|BAK)'
      elif ((n == 1)); then
        local types="U S"
        [[ $command == schema ]] && types=U
        [[ $command == module ]] && types="V P FN IF TF TR D C"
        query+=("${args[0]}")
        _vantrelsql_cli_offer "$(_vantrelsql_cli_objects query[@] "$types")" "$cur"
      fi ;;
    info | tables | report | page)
      ((n == 0)) && _filedir '@(mdf|MDF|ndf|NDF|bak|BAK)' ;;
    dump | export-scripts | export-csv)
      if ((n == 0)); then _filedir '@(mdf|MDF|ndf|NDF|bak|BAK)'; elif ((n == 1)); then _filedir -d; fi ;;
    export-sqlite)
      if ((n == 0)); then _filedir '@(mdf|MDF|ndf|NDF|bak|BAK)'; elif ((n == 1)); then _filedir '@(sqlite|db)'; fi ;;
    export-db)
      ((n == 0)) && _filedir '@(mdf|MDF|ndf|NDF|bak|BAK)' ;;
  esac
} &&
  complete -F _vantrelsql_cli vantrelsql-cli
