//! The registration table that rustc reads from the built macro library: six
//! descriptors, read by hand from the ELF file, with their relocations.

use velmora_e2e::artifacts::Artifacts;
use velmora_e2e::elf::Elf;

const DESCRIPTOR_LEN: u64 = 56;
const ATTRIBUTE: u64 = 1;
const FUNCTION_LIKE: u64 = 2;

#[derive(Debug)]
struct Descriptor {
    kind: u64,
    name: String,
    handle_counters: u64,
    run: u64,
    tail: [u64; 2],
}

fn read_table(elf: &Elf) -> (String, Vec<Descriptor>) {
    let decls: Vec<_> = elf
        .dynamic_symbols()
        .iter()
        .filter(|s| s.name.starts_with("__rustc_proc_macro_decls_"))
        .collect();
    assert_eq!(
        decls.len(),
        1,
        "one exported registration symbol: {decls:?}"
    );
    let symbol = decls[0];
    assert_eq!(symbol.size, 16, "the symbol is two 8-byte words");
    let first = elf.word_at(symbol.value).unwrap();
    let count = elf.word_at(symbol.value + 8).unwrap();
    let descriptors = (0..count)
        .map(|i| {
            let at = first + i * DESCRIPTOR_LEN;
            let word = |offset: u64| elf.word_at(at + offset).unwrap();
            let name = elf.bytes_at(word(8), word(16)).unwrap();
            Descriptor {
                kind: word(0),
                name: String::from_utf8(name.to_vec()).unwrap(),
                handle_counters: word(24),
                run: word(32),
                tail: [word(40), word(48)],
            }
        })
        .collect();
    (symbol.name.clone(), descriptors)
}

#[test]
fn the_macro_library_registers_the_six_entry_points_in_order() {
    let artifacts = Artifacts::locate().unwrap();
    let library = artifacts.path("velmora_macro").unwrap();
    let elf = Elf::parse(std::fs::read(library).unwrap()).unwrap();
    let (symbol, table) = read_table(&elf);

    let hash = symbol
        .strip_prefix("__rustc_proc_macro_decls_")
        .and_then(|h| h.strip_suffix("__"))
        .unwrap();
    assert!(
        hash.len() == 16 && hash.bytes().all(|b| matches!(b, b'0'..=b'9' | b'a'..=b'f')),
        "{symbol}"
    );
    let metadata = format!("rust_metadata_velmora_macro_{hash}");
    assert!(
        elf.dynamic_symbols().iter().any(|s| s.name == metadata),
        "no {metadata}"
    );

    let listed: Vec<(u64, &str)> = table.iter().map(|d| (d.kind, d.name.as_str())).collect();
    assert_eq!(
        listed,
        [
            (FUNCTION_LIKE, "join_internal"),
            (FUNCTION_LIKE, "try_join_internal"),
            (FUNCTION_LIKE, "select_internal"),
            (FUNCTION_LIKE, "select_biased_internal"),
            (ATTRIBUTE, "test_internal"),
            (FUNCTION_LIKE, "stream_select_internal"),
        ]
    );
    // One handle-counter record shared by all, a run routine of its own each.
    let counters = table[0].handle_counters;
    assert_ne!(counters, 0);
    let mut runs: Vec<u64> = table.iter().map(|d| d.run).collect();
    runs.sort();
    runs.dedup();
    assert_eq!(runs.len(), 6, "{table:#?}");
    for d in &table {
        assert_eq!(d.handle_counters, counters, "{d:?}");
        assert_ne!(d.run, 0, "{d:?}");
        assert_eq!(d.tail, [0, 0], "{d:?}");
    }
}
