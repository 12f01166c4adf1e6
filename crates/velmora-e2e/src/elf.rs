//! Just enough of a 64-bit little-endian ELF reader to read data that a
//! shared library exports: dynamic symbols, and words at a virtual address
//! as the loader would see them after applying relative relocations.

const SHT_RELA: u32 = 4;
const SHT_DYNSYM: u32 = 11;
const PT_LOAD: u32 = 1;

/// Relocation types that store `addend` (base 0) or `symbol + addend`.
const R_X86_64_64: u32 = 1;
const R_X86_64_GLOB_DAT: u32 = 6;
const R_X86_64_RELATIVE: u32 = 8;
const R_AARCH64_ABS64: u32 = 257;
const R_AARCH64_GLOB_DAT: u32 = 1025;
const R_AARCH64_RELATIVE: u32 = 1027;

pub struct Elf {
    bytes: Vec<u8>,
    sections: Vec<Section>,
    segments: Vec<Segment>,
    dynsyms: Vec<Symbol>,
    relocations: Vec<Relocation>,
}

struct Section {
    kind: u32,
    offset: u64,
    size: u64,
    link: u32,
    entsize: u64,
}

struct Segment {
    offset: u64,
    vaddr: u64,
    filesz: u64,
}

#[derive(Debug, Clone)]
pub struct Symbol {
    pub name: String,
    pub value: u64,
    pub size: u64,
}

struct Relocation {
    offset: u64,
    kind: u32,
    symbol: u32,
    addend: i64,
}

impl Elf {
    pub fn parse(bytes: Vec<u8>) -> Result<Elf, String> {
        if bytes.len() < 64 || &bytes[..4] != b"\x7fELF" {
            return Err("not an ELF file".into());
        }
        if bytes[4] != 2 || bytes[5] != 1 {
            return Err("not a 64-bit little-endian ELF file".into());
        }
        let mut elf = Elf {
            bytes,
            sections: Vec::new(),
            segments: Vec::new(),
            dynsyms: Vec::new(),
            relocations: Vec::new(),
        };
        let (phoff, phentsize, phnum) =
            (elf.u64(0x20)?, elf.u16(0x36)? as u64, elf.u16(0x38)? as u64);
        for i in 0..phnum {
            let at = phoff + i * phentsize;
            if elf.u32(at)? == PT_LOAD {
                elf.segments.push(Segment {
                    offset: elf.u64(at + 8)?,
                    vaddr: elf.u64(at + 16)?,
                    filesz: elf.u64(at + 32)?,
                });
            }
        }
        let (shoff, shentsize, shnum) =
            (elf.u64(0x28)?, elf.u16(0x3A)? as u64, elf.u16(0x3C)? as u64);
        for i in 0..shnum {
            let at = shoff + i * shentsize;
            elf.sections.push(Section {
                kind: elf.u32(at + 4)?,
                offset: elf.u64(at + 24)?,
                size: elf.u64(at + 32)?,
                link: elf.u32(at + 40)?,
                entsize: elf.u64(at + 56)?,
            });
        }
        elf.dynsyms = elf.read_dynsyms()?;
        elf.relocations = elf.read_relocations()?;
        Ok(elf)
    }

    fn slice(&self, at: u64, len: u64) -> Result<&[u8], String> {
        let end = at
            .checked_add(len)
            .filter(|&e| e <= self.bytes.len() as u64);
        end.map(|e| &self.bytes[at as usize..e as usize])
            .ok_or_else(|| format!("read past the end of the file at {at:#x}"))
    }

    fn u16(&self, at: u64) -> Result<u16, String> {
        Ok(u16::from_le_bytes(
            self.slice(at, 2)?.try_into().expect("two bytes"),
        ))
    }

    fn u32(&self, at: u64) -> Result<u32, String> {
        Ok(u32::from_le_bytes(
            self.slice(at, 4)?.try_into().expect("four bytes"),
        ))
    }

    fn u64(&self, at: u64) -> Result<u64, String> {
        Ok(u64::from_le_bytes(
            self.slice(at, 8)?.try_into().expect("eight bytes"),
        ))
    }

    fn read_dynsyms(&self) -> Result<Vec<Symbol>, String> {
        let Some(table) = self.sections.iter().find(|s| s.kind == SHT_DYNSYM) else {
            return Ok(Vec::new());
        };
        let strings = self
            .sections
            .get(table.link as usize)
            .ok_or("dynamic symbol table without strings")?;
        let entsize = if table.entsize == 0 {
            24
        } else {
            table.entsize
        };
        let mut symbols = Vec::new();
        for i in 0..table.size / entsize {
            let at = table.offset + i * entsize;
            let name_at = self.u32(at)? as u64;
            let names = self.slice(strings.offset, strings.size)?;
            let name = names
                .get(name_at as usize..)
                .ok_or("symbol name out of bounds")?;
            let end = name
                .iter()
                .position(|&b| b == 0)
                .ok_or("unterminated symbol name")?;
            symbols.push(Symbol {
                name: String::from_utf8_lossy(&name[..end]).into_owned(),
                value: self.u64(at + 8)?,
                size: self.u64(at + 16)?,
            });
        }
        Ok(symbols)
    }

    fn read_relocations(&self) -> Result<Vec<Relocation>, String> {
        let mut relocations = Vec::new();
        for table in self.sections.iter().filter(|s| s.kind == SHT_RELA) {
            let entsize = if table.entsize == 0 {
                24
            } else {
                table.entsize
            };
            for i in 0..table.size / entsize {
                let at = table.offset + i * entsize;
                let info = self.u64(at + 8)?;
                relocations.push(Relocation {
                    offset: self.u64(at)?,
                    kind: info as u32,
                    symbol: (info >> 32) as u32,
                    addend: self.u64(at + 16)? as i64,
                });
            }
        }
        Ok(relocations)
    }

    pub fn dynamic_symbols(&self) -> &[Symbol] {
        &self.dynsyms
    }

    /// `len` bytes at virtual address `addr`, as stored in the file.
    pub fn bytes_at(&self, addr: u64, len: u64) -> Result<&[u8], String> {
        let segment = self
            .segments
            .iter()
            .find(|s| {
                addr >= s.vaddr
                    && addr
                        .checked_add(len)
                        .is_some_and(|end| end <= s.vaddr + s.filesz)
            })
            .ok_or_else(|| format!("address {addr:#x} is not backed by the file"))?;
        self.slice(segment.offset + (addr - segment.vaddr), len)
    }

    /// The 8-byte word at `addr` once loaded at base 0: the value of a
    /// relocation that targets it, else the stored bytes.
    pub fn word_at(&self, addr: u64) -> Result<u64, String> {
        if let Some(r) = self.relocations.iter().find(|r| r.offset == addr) {
            return match r.kind {
                R_X86_64_RELATIVE | R_AARCH64_RELATIVE => Ok(r.addend as u64),
                R_X86_64_64 | R_X86_64_GLOB_DAT | R_AARCH64_ABS64 | R_AARCH64_GLOB_DAT => {
                    let symbol = self
                        .dynsyms
                        .get(r.symbol as usize)
                        .ok_or("relocation against an unknown symbol")?;
                    Ok(symbol.value.wrapping_add(r.addend as u64))
                }
                other => Err(format!("relocation of type {other} at {addr:#x}")),
            };
        }
        Ok(u64::from_le_bytes(
            self.bytes_at(addr, 8)?.try_into().expect("eight bytes"),
        ))
    }
}
