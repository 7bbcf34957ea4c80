#!/usr/bin/env python3
"""Turns the data files of the oxdrvjson driver library (oxdrvjson/data/*.tsv)
into one C++ source with constant arrays, declared in messages/GeneratedTables.h.

usage: gen_tables.py <data folder> <output .cpp>
"""
import os
import sys


def rows(path, columns):
    result = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if len(cells) != columns:
                sys.exit(f'{path}:{number}: {len(cells)} columns, {columns} expected')
            result.append(cells)
    return result


def write_if_changed(path, text):
    """Writes the file only when its text changes, so that builds stay incremental."""
    if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
        return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def c_text(text):
    if text == '-':
        return 'nullptr'
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def text_pairs(name, path):
    body = ',\n'.join(f'    {{{int(k)}, {c_text(ru)}, {c_text(en)}}}' for k, ru, en in rows(path, 3))
    return (f'static const TextPairRow k_{name}[] = {{\n{body}\n}};\n'
            f'std::span<const TextPairRow> {name}() {{ return k_{name}; }}\n')


def texts(name, path, hex_keys=False):
    body = ',\n'.join(f'    {{{int(k, 16) if hex_keys else int(k)}, {c_text(v)}}}' for k, v in rows(path, 2))
    return (f'static const TextRow k_{name}[] = {{\n{body}\n}};\n'
            f'std::span<const TextRow> {name}() {{ return k_{name}; }}\n')


PRINT = {'-': 'PrintNone', 'tag1008print': 'Print1008', 'tagMoneyPrint': 'PrintMoney', 'tag1054print': 'Print1054',
         'tag1055print': 'Print1055', 'tag1062print': 'Print1062', 'tag1077print': 'Print1077',
         'tag_1209_1189_print': 'Print1209And1189', 'tag1205print': 'Print1205'}
FILLUP = {'-': 'FillNone', 'fillupINNto12': 'FillInnTo12', 'fillupSNto20': 'FillSnTo20',
          'fillupCountryCodeto3': 'FillCountryCodeTo3', 'fillupINNto3': 'FillInnTo3'}


def tags(path):
    out = []
    for tag, length, kind, fixed, money, pr, fill, full, short in rows(path, 9):
        short = short or full.upper()
        out.append(f'    {{{tag}, {length}, {kind}, {"true" if fixed == "1" else "false"}, '
                   f'{"true" if money == "1" else "false"}, {PRINT[pr]}, {FILLUP[fill]}, {c_text(full)}, {c_text(short)}}}')
    body = ',\n'.join(out)
    return f'static const TagRow k_tlvTags[] = {{\n{body}\n}};\nstd::span<const TagRow> tlvTags() {{ return k_tlvTags; }}\n'


def fmt_messages(path):
    body = ',\n'.join(f'    {{{i}, {c_text(ru)}, {c_text(en)}}}' for i, _name, ru, en in rows(path, 4))
    return (f'static const TextPairRow k_fmtMessages[] = {{\n{body}\n}};\n'
            f'std::span<const TextPairRow> fmtMessages() {{ return k_fmtMessages; }}\n')


def model_kinds(path):
    out = []
    for kind, ranges in rows(path, 2):
        for part in ranges.split(','):
            first, _, last = part.partition('-')
            out.append(f'    {{{int(first)}, {int(last or first)}, {int(kind)}}}')
    body = ',\n'.join(out)
    return f'static const ModelKindRange k_modelKinds[] = {{\n{body}\n}};\nstd::span<const ModelKindRange> modelKinds() {{ return k_modelKinds; }}\n'


def model_fallback(path):
    targets = {'0xF7': 'params', '0xFC': 'model', '0x11': 'date', '0x26/1': 'font1', '0x26/n': 'fontN'}
    lines = []
    for query, field, value in rows(path, 3):
        target = targets[query]
        if value.startswith('bits:'):
            bits = ' | '.join(f'(std::uint64_t{{1}} << {int(b)})' for b in value[5:].split(','))
            lines.append(f'    f.{target}.{field} = {bits};')
        elif value.startswith('text:'):
            lines.append(f'    f.{target}.{field} = {c_text(value[5:])};')
        else:
            lines.append(f'    f.{target}.{field} = {int(value, 0)};')
    body = '\n'.join(lines)
    return f'void fillModelFallback(ModelFallback& f)\n{{\n{body}\n}}\n'


def tag_types(path):
    table = sorted((int(t), int(k), int(m)) for t, k, m in rows(path, 3))
    if len({t for t, _, _ in table}) != len(table):
        sys.exit(f'{path}: a tag is listed twice')
    body = ',\n'.join(f'    {{{t}, {k}, {m}}}' for t, k, m in table)
    return f'static const TagTypeRow k_tagTypes[] = {{\n{body}\n}};\nstd::span<const TagTypeRow> tagTypes() {{ return k_tagTypes; }}\n'


def json_words(path):
    body = ',\n'.join(f'    {{{c_text(t)}, {c_text(w)}, {int(v)}}}' for t, w, v in rows(path, 3))
    return f'static const WordRow k_jsonWords[] = {{\n{body}\n}};\nstd::span<const WordRow> jsonWords() {{ return k_jsonWords; }}\n'


def json_texts(path):
    out = []
    for t, key, text in rows(path, 3):
        other = key == 'other'
        out.append(f'    {{{c_text(t)}, {0 if other else int(key)}, {"true" if other else "false"}, {c_text(text)}}}')
    body = ',\n'.join(out)
    return f'static const NumberTextRow k_jsonTexts[] = {{\n{body}\n}};\nstd::span<const NumberTextRow> jsonTexts() {{ return k_jsonTexts; }}\n'


def main():
    data, output = sys.argv[1], sys.argv[2]
    p = lambda name: os.path.join(data, name)
    parts = [
        '// Generated by oxdrvjson/tools/gen_tables.py from oxdrvjson/data; do not edit.',
        '#include "messages/GeneratedTables.h"',
        '',
        'namespace oxdrv::tables {',
        text_pairs('errors', p('errors.tsv')),
        text_pairs('fsErrors', p('fs_errors.tsv')),
        texts('currentRuFsErrors', p('fs_errors_current_ru.tsv')),
        texts('commandNames', p('command_names.tsv'), hex_keys=True),
        text_pairs('deviceModes', p('device_modes.tsv')),
        text_pairs('deviceSubmodes', p('device_submodes.tsv')),
        text_pairs('cashRegisters', p('cash_registers.tsv')),
        fmt_messages(p('fmt_messages.tsv')),
        tags(p('tlv_tags.tsv')),
        model_kinds(p('model_kinds.tsv')),
        model_fallback(p('model_fallback.tsv')),
        tag_types(p('tag_types.tsv')),
        json_words(p('json_words.tsv')),
        json_texts(p('json_texts.tsv')),
        '} // namespace oxdrv::tables',
        '',
    ]
    write_if_changed(output, '\n'.join(parts))


if __name__ == '__main__':
    main()
