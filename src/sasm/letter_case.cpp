#include "sasm/letter_case.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "common/paths.h"
#include "sasm/keywords.h"
#include "sasm/word_set.h"

namespace sasm {
namespace {

// The tables are packed many words to a line, which clang-format would not do.
// clang-format off
// Instruction mnemonics (general, x87, MMX, SSE to AVX-512, system) and the directives of NASM,
// MASM, TASM and FASM, in lower case and sorted.
constexpr std::string_view kMnemonics[] = {
    ".186", ".286", ".286p", ".287", ".386", ".386p", ".387", ".486", ".486p", ".586", ".586p",
    ".686", ".686p", ".8086", ".8087", ".allocstack", ".alpha", ".break", ".code", ".const",
    ".continue", ".cref", ".data", ".data?", ".dosseg", ".else", ".elseif", ".endif", ".endprolog",
    ".endw", ".err", ".errb", ".errdef", ".errdif", ".errdifi", ".erre", ".erridn", ".erridni",
    ".errnb", ".errndef", ".errnz", ".exit", ".fardata", ".fardata?", ".if", ".k3d", ".lall",
    ".lfcond", ".list", ".listall", ".listif", ".listmacro", ".listmacroall", ".mmx", ".model",
    ".nocref", ".nolist", ".nolistif", ".nolistmacro", ".pushframe", ".pushreg", ".radix",
    ".repeat", ".sall", ".savereg", ".savexmm128", ".seq", ".setframe", ".sfcond", ".stack",
    ".startup", ".tfcond", ".until", ".untilcxz", ".while", ".x64", ".xall", ".xcref", ".xlist",
    ".xmm", "aaa", "aad", "aam", "aas", "absolute", "adc", "adcx", "add", "addpd", "addps", "addsd",
    "addss", "addsubpd", "addsubps", "adox", "aesdec", "aesdeclast", "aesenc", "aesenclast",
    "aesimc", "aeskeygenassist", "alias", "align", "alignb", "and", "andn", "andnpd", "andnps",
    "andpd", "andps", "arpl", "assume", "at", "bextr", "bits", "blendpd", "blendps", "blendvpd",
    "blendvps", "blsi", "blsmsk", "blsr", "bound", "bsf", "bsr", "bswap", "bt", "btc", "btr", "bts",
    "bzhi", "call", "catstr", "cbw", "cdq", "cdqe", "clac", "clc", "cld", "cldemote", "clflush",
    "clflushopt", "cli", "clts", "clwb", "clzero", "cmc", "cmova", "cmovae", "cmovb", "cmovbe",
    "cmovc", "cmove", "cmovg", "cmovge", "cmovl", "cmovle", "cmovna", "cmovnae", "cmovnb",
    "cmovnbe", "cmovnc", "cmovne", "cmovng", "cmovnge", "cmovnl", "cmovnle", "cmovno", "cmovnp",
    "cmovns", "cmovnz", "cmovo", "cmovp", "cmovpe", "cmovpo", "cmovs", "cmovz", "cmp", "cmpeqpd",
    "cmpeqps", "cmpeqsd", "cmpeqss", "cmplepd", "cmpleps", "cmplesd", "cmpless", "cmpltpd",
    "cmpltps", "cmpltsd", "cmpltss", "cmpneqpd", "cmpneqps", "cmpneqsd", "cmpneqss", "cmpnlepd",
    "cmpnleps", "cmpnlesd", "cmpnless", "cmpnltpd", "cmpnltps", "cmpnltsd", "cmpnltss", "cmpordpd",
    "cmpordps", "cmpordsd", "cmpordss", "cmppd", "cmpps", "cmps", "cmpsb", "cmpsd", "cmpsq",
    "cmpss", "cmpsw", "cmpunordpd", "cmpunordps", "cmpunordsd", "cmpunordss", "cmpxchg",
    "cmpxchg16b", "cmpxchg8b", "codeseg", "comisd", "comiss", "comm", "common", "cpu", "cpuid",
    "cqo", "crc32", "cvtdq2pd", "cvtdq2ps", "cvtpd2dq", "cvtpd2pi", "cvtpd2ps", "cvtpi2pd",
    "cvtpi2ps", "cvtps2dq", "cvtps2pd", "cvtps2pi", "cvtsd2si", "cvtsd2ss", "cvtsi2sd", "cvtsi2ss",
    "cvtss2sd", "cvtss2si", "cvttpd2dq", "cvttpd2pi", "cvttps2dq", "cvttps2pi", "cvttsd2si",
    "cvttss2si", "cwd", "cwde", "daa", "das", "dataseg", "db", "dd", "dec", "default", "df", "div",
    "divpd", "divps", "divsd", "divss", "do", "dp", "dppd", "dpps", "dq", "dt", "du", "dw", "dy",
    "dz", "echo", "else", "elseif", "elseif1", "elseif2", "elseifb", "elseifdef", "elseifdif",
    "elseifdifi", "elseife", "elseifidn", "elseifidni", "elseifnb", "elseifndef", "emms", "encls",
    "enclu", "end", "endbr32", "endbr64", "endif", "endm", "endp", "ends", "endstruc", "enter",
    "entry", "equ", "even", "exitm", "extern", "externdef", "extractps", "extrn", "extrq", "f2xm1",
    "fabs", "fadd", "faddp", "fbld", "fbstp", "fchs", "fclex", "fcmovb", "fcmovbe", "fcmove",
    "fcmovnb", "fcmovnbe", "fcmovne", "fcmovnu", "fcmovu", "fcom", "fcomi", "fcomip", "fcomp",
    "fcompp", "fcos", "fdecstp", "fdisi", "fdiv", "fdivp", "fdivr", "fdivrp", "femms", "feni",
    "ffree", "ffreep", "fiadd", "ficom", "ficomp", "fidiv", "fidivr", "fild", "file", "fimul",
    "fincstp", "finit", "fist", "fistp", "fisttp", "fisub", "fisubr", "fix", "fld", "fld1", "fldcw",
    "fldenv", "fldl2e", "fldl2t", "fldlg2", "fldln2", "fldpi", "fldz", "float", "fmul", "fmulp",
    "fnclex", "fndisi", "fneni", "fninit", "fnop", "fnsave", "fnstcw", "fnstenv", "fnstsw", "for",
    "forc", "format", "forward", "fpatan", "fprem", "fprem1", "fptan", "frndint", "frstor", "fsave",
    "fscale", "fsetpm", "fsin", "fsincos", "fsqrt", "fst", "fstcw", "fstenv", "fstp", "fstsw",
    "fsub", "fsubp", "fsubr", "fsubrp", "ftst", "fucom", "fucomi", "fucomip", "fucomp", "fucompp",
    "fwait", "fxam", "fxch", "fxrstor", "fxrstor64", "fxsave", "fxsave64", "fxtract", "fyl2x",
    "fyl2xp1", "getsec", "gf2p8affineinvqb", "gf2p8affineqb", "gf2p8mulb", "global", "goto",
    "group", "haddpd", "haddps", "hlt", "hsubpd", "hsubps", "icebp", "ideal", "idiv", "iend", "if",
    "if1", "if2", "ifb", "ifdef", "ifdif", "ifdifi", "ife", "ifidn", "ifidni", "ifnb", "ifndef",
    "imul", "in", "inc", "incbin", "include", "includelib", "ins", "insb", "insd", "insertps",
    "insertq", "instr", "insw", "int", "int1", "int3", "into", "invd", "invept", "invlpg",
    "invlpga", "invoke", "invpcid", "invvpid", "iret", "iretd", "iretq", "iretw", "irp", "irpc",
    "irps", "irpv", "istruc", "ja", "jae", "jb", "jbe", "jc", "jcxz", "je", "jecxz", "jg", "jge",
    "jl", "jle", "jmp", "jmpe", "jna", "jnae", "jnb", "jnbe", "jnc", "jne", "jng", "jnge", "jnl",
    "jnle", "jno", "jnp", "jns", "jnz", "jo", "jp", "jpe", "jpo", "jrcxz", "js", "jumps", "jz",
    "kaddb", "kaddd", "kaddq", "kaddw", "kandb", "kandd", "kandnb", "kandnd", "kandnq", "kandnw",
    "kandq", "kandw", "kmovb", "kmovd", "kmovq", "kmovw", "knotb", "knotd", "knotq", "knotw",
    "korb", "kord", "korq", "kortestb", "kortestd", "kortestq", "kortestw", "korw", "kshiftlb",
    "kshiftld", "kshiftlq", "kshiftlw", "kshiftrb", "kshiftrd", "kshiftrq", "kshiftrw", "ktestb",
    "ktestd", "ktestq", "ktestw", "kunpckbw", "kunpckdq", "kunpckwd", "kxnorb", "kxnord", "kxnorq",
    "kxnorw", "kxorb", "kxord", "kxorq", "kxorw", "label", "lahf", "lar", "lddqu", "ldmxcsr", "lds",
    "lea", "leave", "les", "lfence", "lfs", "lgdt", "lgs", "lidt", "lldt", "lmsw", "load",
    "loadall", "local", "locals", "lock", "lods", "lodsb", "lodsd", "lodsq", "lodsw", "loop",
    "loope", "loopne", "loopnz", "loopz", "lsl", "lss", "ltr", "lzcnt", "macro", "maskmovdqu",
    "maskmovq", "masm", "match", "maxpd", "maxps", "maxsd", "maxss", "mfence", "minpd", "minps",
    "minsd", "minss", "model", "monitor", "monitorx", "mov", "movapd", "movaps", "movbe", "movd",
    "movddup", "movdir64b", "movdiri", "movdq2q", "movdqa", "movdqu", "movhlps", "movhpd", "movhps",
    "movlhps", "movlpd", "movlps", "movmskpd", "movmskps", "movntdq", "movntdqa", "movnti",
    "movntpd", "movntps", "movntq", "movntsd", "movntss", "movq", "movq2dq", "movs", "movsb",
    "movsd", "movshdup", "movsldup", "movsq", "movss", "movsw", "movsx", "movsxd", "movupd",
    "movups", "movzx", "mpsadbw", "mul", "mulpd", "mulps", "mulsd", "mulss", "mulx", "mwait",
    "mwaitx", "name", "neg", "nojumps", "nolocals", "nop", "not", "option", "or", "org", "orpd",
    "orps", "out", "outs", "outsb", "outsd", "outsw", "pabsb", "pabsd", "pabsw", "packssdw",
    "packsswb", "packusdw", "packuswb", "paddb", "paddd", "paddq", "paddsb", "paddsw", "paddusb",
    "paddusw", "paddw", "page", "palignr", "pand", "pandn", "pause", "pavgb", "pavgw", "pblendvb",
    "pblendw", "pclmulqdq", "pcmpeqb", "pcmpeqd", "pcmpeqq", "pcmpeqw", "pcmpestri", "pcmpestrm",
    "pcmpgtb", "pcmpgtd", "pcmpgtq", "pcmpgtw", "pcmpistri", "pcmpistrm", "pdep", "pext", "pextrb",
    "pextrd", "pextrq", "pextrw", "phaddd", "phaddsw", "phaddw", "phminposuw", "phsubd", "phsubsw",
    "phsubw", "pinsrb", "pinsrd", "pinsrq", "pinsrw", "pmaddubsw", "pmaddwd", "pmaxsb", "pmaxsd",
    "pmaxsw", "pmaxub", "pmaxud", "pmaxuw", "pminsb", "pminsd", "pminsw", "pminub", "pminud",
    "pminuw", "pmovmskb", "pmovsxbd", "pmovsxbq", "pmovsxbw", "pmovsxdq", "pmovsxwd", "pmovsxwq",
    "pmovzxbd", "pmovzxbq", "pmovzxbw", "pmovzxdq", "pmovzxwd", "pmovzxwq", "pmuldq", "pmulhrsw",
    "pmulhuw", "pmulhw", "pmulld", "pmullw", "pmuludq", "pop", "popa", "popad", "popcnt", "popf",
    "popfd", "popfq", "por", "prefetch", "prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2",
    "prefetchw", "prefetchwt1", "proc", "proto", "psadbw", "pshufb", "pshufd", "pshufhw", "pshuflw",
    "pshufw", "psignb", "psignd", "psignw", "pslld", "pslldq", "psllq", "psllw", "psrad", "psraw",
    "psrld", "psrldq", "psrlq", "psrlw", "psubb", "psubd", "psubq", "psubsb", "psubsw", "psubusb",
    "psubusw", "psubw", "ptest", "ptwrite", "public", "punpckhbw", "punpckhdq", "punpckhqdq",
    "punpckhwd", "punpcklbw", "punpckldq", "punpcklqdq", "punpcklwd", "purge", "push", "pusha",
    "pushad", "pushf", "pushfd", "pushfq", "pxor", "rb", "rcl", "rcpps", "rcpss", "rcr", "rd",
    "rdfsbase", "rdgsbase", "rdmsr", "rdpid", "rdpkru", "rdpmc", "rdrand", "rdseed", "rdtsc",
    "rdtscp", "record", "rep", "repe", "repeat", "repne", "repnz", "rept", "repz", "resb", "resd",
    "reso", "resq", "rest", "restore", "resw", "resy", "resz", "ret", "retf", "retn", "reverse",
    "rf", "rol", "ror", "rorx", "roundpd", "roundps", "roundsd", "roundss", "rp", "rq", "rsm",
    "rsqrtps", "rsqrtss", "rt", "rw", "sahf", "sal", "salc", "sar", "sarx", "sbb", "scas", "scasb",
    "scasd", "scasq", "scasw", "section", "segment", "serialize", "seta", "setae", "setb", "setbe",
    "setc", "sete", "setg", "setge", "setl", "setle", "setna", "setnae", "setnb", "setnbe", "setnc",
    "setne", "setng", "setnge", "setnl", "setnle", "setno", "setnp", "setns", "setnz", "seto",
    "setp", "setpe", "setpo", "sets", "setz", "sfence", "sgdt", "sha1msg1", "sha1msg2", "sha1nexte",
    "sha1rnds4", "sha256msg1", "sha256msg2", "sha256rnds2", "shl", "shld", "shlx", "shr", "shrd",
    "shrx", "shufpd", "shufps", "sidt", "sizestr", "sldt", "smsw", "sqrtpd", "sqrtps", "sqrtsd",
    "sqrtss", "stac", "stc", "std", "sti", "stmxcsr", "store", "stos", "stosb", "stosd", "stosq",
    "stosw", "str", "struc", "struct", "sub", "subpd", "subps", "subsd", "subss", "substr",
    "subtitle", "subttl", "swapgs", "syscall", "sysenter", "sysexit", "sysret", "test", "textequ",
    "times", "title", "tpause", "typedef", "tzcnt", "ucomisd", "ucomiss", "ud0", "ud1", "ud2",
    "ud2a", "ud2b", "udataseg", "umonitor", "umwait", "union", "unpckhpd", "unpckhps", "unpcklpd",
    "unpcklps", "use16", "use32", "use64", "vaddpd", "vaddps", "vaddsd", "vaddss", "vaddsubpd",
    "vaddsubps", "vaesdec", "vaesdeclast", "vaesenc", "vaesenclast", "vaesimc", "vaeskeygenassist",
    "valignd", "valignq", "vandnpd", "vandnps", "vandpd", "vandps", "vblendmpd", "vblendmps",
    "vblendpd", "vblendps", "vblendvpd", "vblendvps", "vbroadcastf128", "vbroadcastf32x2",
    "vbroadcastf32x4", "vbroadcastf32x8", "vbroadcastf64x2", "vbroadcastf64x4", "vbroadcasti128",
    "vbroadcasti32x2", "vbroadcasti32x4", "vbroadcasti32x8", "vbroadcasti64x2", "vbroadcasti64x4",
    "vbroadcastsd", "vbroadcastss", "vcmpeqpd", "vcmpeqps", "vcmpeqsd", "vcmpeqss", "vcmplepd",
    "vcmpleps", "vcmplesd", "vcmpless", "vcmpltpd", "vcmpltps", "vcmpltsd", "vcmpltss", "vcmpneqpd",
    "vcmpneqps", "vcmpneqsd", "vcmpneqss", "vcmpnlepd", "vcmpnleps", "vcmpnlesd", "vcmpnless",
    "vcmpnltpd", "vcmpnltps", "vcmpnltsd", "vcmpnltss", "vcmpordpd", "vcmpordps", "vcmpordsd",
    "vcmpordss", "vcmppd", "vcmpps", "vcmpss", "vcmpunordpd", "vcmpunordps", "vcmpunordsd",
    "vcmpunordss", "vcomisd", "vcomiss", "vcompresspd", "vcompressps", "vcvtdq2pd", "vcvtdq2ps",
    "vcvtpd2dq", "vcvtpd2ps", "vcvtpd2qq", "vcvtpd2udq", "vcvtpd2uqq", "vcvtph2ps", "vcvtps2dq",
    "vcvtps2pd", "vcvtps2ph", "vcvtps2qq", "vcvtps2udq", "vcvtps2uqq", "vcvtqq2pd", "vcvtqq2ps",
    "vcvtsd2si", "vcvtsd2ss", "vcvtsd2usi", "vcvtsi2sd", "vcvtsi2ss", "vcvtss2sd", "vcvtss2si",
    "vcvtss2usi", "vcvttpd2dq", "vcvttpd2qq", "vcvttpd2udq", "vcvttpd2uqq", "vcvttps2dq",
    "vcvttps2qq", "vcvttps2udq", "vcvttps2uqq", "vcvttsd2si", "vcvttsd2usi", "vcvttss2si",
    "vcvttss2usi", "vcvtudq2pd", "vcvtudq2ps", "vcvtuqq2pd", "vcvtuqq2ps", "vcvtusi2sd",
    "vcvtusi2ss", "vdbpsadbw", "vdivpd", "vdivps", "vdivsd", "vdivss", "vdppd", "vdpps", "verr",
    "verw", "vexpandpd", "vexpandps", "vextractf128", "vextractf32x4", "vextractf32x8",
    "vextractf64x2", "vextractf64x4", "vextracti128", "vextracti32x4", "vextracti32x8",
    "vextracti64x2", "vextracti64x4", "vextractps", "vfixupimmpd", "vfixupimmps", "vfixupimmsd",
    "vfixupimmss", "vfmadd132pd", "vfmadd132ps", "vfmadd132sd", "vfmadd132ss", "vfmadd213pd",
    "vfmadd213ps", "vfmadd213sd", "vfmadd213ss", "vfmadd231pd", "vfmadd231ps", "vfmadd231sd",
    "vfmadd231ss", "vfmaddsub132pd", "vfmaddsub132ps", "vfmaddsub213pd", "vfmaddsub213ps",
    "vfmaddsub231pd", "vfmaddsub231ps", "vfmsub132pd", "vfmsub132ps", "vfmsub132sd", "vfmsub132ss",
    "vfmsub213pd", "vfmsub213ps", "vfmsub213sd", "vfmsub213ss", "vfmsub231pd", "vfmsub231ps",
    "vfmsub231sd", "vfmsub231ss", "vfmsubadd132pd", "vfmsubadd132ps", "vfmsubadd213pd",
    "vfmsubadd213ps", "vfmsubadd231pd", "vfmsubadd231ps", "vfnmadd132pd", "vfnmadd132ps",
    "vfnmadd132sd", "vfnmadd132ss", "vfnmadd213pd", "vfnmadd213ps", "vfnmadd213sd", "vfnmadd213ss",
    "vfnmadd231pd", "vfnmadd231ps", "vfnmadd231sd", "vfnmadd231ss", "vfnmsub132pd", "vfnmsub132ps",
    "vfnmsub132sd", "vfnmsub132ss", "vfnmsub213pd", "vfnmsub213ps", "vfnmsub213sd", "vfnmsub213ss",
    "vfnmsub231pd", "vfnmsub231ps", "vfnmsub231sd", "vfnmsub231ss", "vfpclasspd", "vfpclassps",
    "vfpclasssd", "vfpclassss", "vgatherdpd", "vgatherdps", "vgatherqpd", "vgatherqps", "vgetexppd",
    "vgetexpps", "vgetexpsd", "vgetexpss", "vgetmantpd", "vgetmantps", "vgetmantsd", "vgetmantss",
    "vgf2p8affineinvqb", "vgf2p8affineqb", "vgf2p8mulb", "vhaddpd", "vhaddps", "vhsubpd", "vhsubps",
    "vinsertf128", "vinsertf32x4", "vinsertf32x8", "vinsertf64x2", "vinsertf64x4", "vinserti128",
    "vinserti32x4", "vinserti32x8", "vinserti64x2", "vinserti64x4", "vinsertps", "virtual",
    "vldmxcsr", "vmaskmovdqu", "vmaskmovpd", "vmaskmovps", "vmaxpd", "vmaxps", "vmaxsd", "vmaxss",
    "vmcall", "vmclear", "vmfunc", "vminpd", "vminps", "vminsd", "vminss", "vmlaunch", "vmload",
    "vmmcall", "vmovapd", "vmovaps", "vmovd", "vmovddup", "vmovdqa", "vmovdqa32", "vmovdqa64",
    "vmovdqu", "vmovdqu16", "vmovdqu32", "vmovdqu64", "vmovdqu8", "vmovhlps", "vmovhpd", "vmovhps",
    "vmovlhps", "vmovlpd", "vmovlps", "vmovmskpd", "vmovmskps", "vmovntdq", "vmovntdqa", "vmovntpd",
    "vmovntps", "vmovq", "vmovshdup", "vmovsldup", "vmovss", "vmovupd", "vmovups", "vmpsadbw",
    "vmptrld", "vmptrst", "vmread", "vmresume", "vmrun", "vmsave", "vmulpd", "vmulps", "vmulsd",
    "vmulss", "vmwrite", "vmxoff", "vmxon", "vorpd", "vorps", "vpabsb", "vpabsd", "vpabsq",
    "vpabsw", "vpackssdw", "vpacksswb", "vpackusdw", "vpackuswb", "vpaddb", "vpaddd", "vpaddq",
    "vpaddsb", "vpaddsw", "vpaddusb", "vpaddusw", "vpaddw", "vpalignr", "vpand", "vpandd", "vpandn",
    "vpandnd", "vpandnq", "vpandq", "vpavgb", "vpavgw", "vpblendd", "vpblendmb", "vpblendmd",
    "vpblendmq", "vpblendmw", "vpblendvb", "vpblendw", "vpbroadcastb", "vpbroadcastd",
    "vpbroadcastmb2q", "vpbroadcastmw2d", "vpbroadcastq", "vpbroadcastw", "vpclmulqdq", "vpcmpb",
    "vpcmpd", "vpcmpeqb", "vpcmpeqd", "vpcmpeqq", "vpcmpeqw", "vpcmpestri", "vpcmpestrm",
    "vpcmpgtb", "vpcmpgtd", "vpcmpgtq", "vpcmpgtw", "vpcmpistri", "vpcmpistrm", "vpcmpq", "vpcmpub",
    "vpcmpud", "vpcmpuq", "vpcmpuw", "vpcmpw", "vpcompressd", "vpcompressq", "vpconflictd",
    "vpconflictq", "vpdpbusd", "vpdpbusds", "vpdpwssd", "vpdpwssds", "vperm2f128", "vperm2i128",
    "vpermb", "vpermd", "vpermi2b", "vpermi2d", "vpermi2pd", "vpermi2ps", "vpermi2q", "vpermi2w",
    "vpermilpd", "vpermilps", "vpermpd", "vpermps", "vpermq", "vpermt2b", "vpermt2d", "vpermt2pd",
    "vpermt2ps", "vpermt2q", "vpermt2w", "vpermw", "vpexpandd", "vpexpandq", "vpextrb", "vpextrd",
    "vpextrq", "vpextrw", "vpgatherdd", "vpgatherdq", "vpgatherqd", "vpgatherqq", "vphaddd",
    "vphaddsw", "vphaddw", "vphminposuw", "vphsubd", "vphsubsw", "vphsubw", "vpinsrb", "vpinsrd",
    "vpinsrq", "vpinsrw", "vplzcntd", "vplzcntq", "vpmaddubsw", "vpmaddwd", "vpmaskmovd",
    "vpmaskmovq", "vpmaxsb", "vpmaxsd", "vpmaxsq", "vpmaxsw", "vpmaxub", "vpmaxud", "vpmaxuq",
    "vpmaxuw", "vpminsb", "vpminsd", "vpminsq", "vpminsw", "vpminub", "vpminud", "vpminuq",
    "vpminuw", "vpmovb2m", "vpmovd2m", "vpmovdb", "vpmovdw", "vpmovm2b", "vpmovm2d", "vpmovm2q",
    "vpmovm2w", "vpmovmskb", "vpmovq2m", "vpmovqb", "vpmovqd", "vpmovqw", "vpmovsdb", "vpmovsdw",
    "vpmovsqb", "vpmovsqd", "vpmovsqw", "vpmovswb", "vpmovsxbd", "vpmovsxbq", "vpmovsxbw",
    "vpmovsxdq", "vpmovsxwd", "vpmovsxwq", "vpmovusdb", "vpmovusdw", "vpmovusqb", "vpmovusqd",
    "vpmovusqw", "vpmovuswb", "vpmovw2m", "vpmovwb", "vpmovzxbd", "vpmovzxbq", "vpmovzxbw",
    "vpmovzxdq", "vpmovzxwd", "vpmovzxwq", "vpmuldq", "vpmulhrsw", "vpmulhuw", "vpmulhw", "vpmulld",
    "vpmullq", "vpmullw", "vpmultishiftqb", "vpmuludq", "vpopcntb", "vpopcntd", "vpopcntq",
    "vpopcntw", "vpor", "vpord", "vporq", "vpsadbw", "vpscatterdd", "vpscatterdq", "vpscatterqd",
    "vpscatterqq", "vpshldd", "vpshldq", "vpshldvd", "vpshldvq", "vpshldvw", "vpshldw", "vpshrdd",
    "vpshrdq", "vpshrdvd", "vpshrdvq", "vpshrdvw", "vpshrdw", "vpshufb", "vpshufbitqmb", "vpshufd",
    "vpshufhw", "vpshuflw", "vpsignb", "vpsignd", "vpsignw", "vpslld", "vpslldq", "vpsllq",
    "vpsllvd", "vpsllvq", "vpsllvw", "vpsllw", "vpsrad", "vpsraq", "vpsravd", "vpsravq", "vpsravw",
    "vpsraw", "vpsrld", "vpsrldq", "vpsrlq", "vpsrlvd", "vpsrlvq", "vpsrlvw", "vpsrlw", "vpsubb",
    "vpsubd", "vpsubq", "vpsubsb", "vpsubsw", "vpsubusb", "vpsubusw", "vpsubw", "vpternlogd",
    "vpternlogq", "vptest", "vptestmb", "vptestmd", "vptestmq", "vptestmw", "vptestnmb",
    "vptestnmd", "vptestnmq", "vptestnmw", "vpunpckhbw", "vpunpckhdq", "vpunpckhqdq", "vpunpckhwd",
    "vpunpcklbw", "vpunpckldq", "vpunpcklqdq", "vpunpcklwd", "vpxor", "vpxord", "vpxorq",
    "vrangepd", "vrangeps", "vrangesd", "vrangess", "vrcp14pd", "vrcp14ps", "vrcp14sd", "vrcp14ss",
    "vrcpps", "vrcpss", "vreducepd", "vreduceps", "vreducesd", "vreducess", "vrndscalepd",
    "vrndscaleps", "vrndscalesd", "vrndscaless", "vroundpd", "vroundps", "vroundsd", "vroundss",
    "vrsqrt14pd", "vrsqrt14ps", "vrsqrt14sd", "vrsqrt14ss", "vrsqrtps", "vrsqrtss", "vscalefpd",
    "vscalefps", "vscalefsd", "vscalefss", "vscatterdpd", "vscatterdps", "vscatterqpd",
    "vscatterqps", "vshuff32x4", "vshuff64x2", "vshufi32x4", "vshufi64x2", "vshufpd", "vshufps",
    "vsqrtpd", "vsqrtps", "vsqrtsd", "vsqrtss", "vstmxcsr", "vsubpd", "vsubps", "vsubsd", "vsubss",
    "vtestpd", "vtestps", "vucomisd", "vucomiss", "vunpckhpd", "vunpckhps", "vunpcklpd",
    "vunpcklps", "vxorpd", "vxorps", "vzeroall", "vzeroupper", "wait", "wbinvd", "wbnoinvd",
    "while", "wrfsbase", "wrgsbase", "wrmsr", "wrpkru", "xabort", "xacquire", "xadd", "xbegin",
    "xchg", "xend", "xgetbv", "xlat", "xlatb", "xor", "xorpd", "xorps", "xrelease", "xrstor",
    "xrstor64", "xrstors", "xsave", "xsave64", "xsavec", "xsaveopt", "xsaves", "xsetbv", "xtest",
};

// Size keywords, which stand with the directives and in operands ("dword ptr").
constexpr std::string_view kSizes[] = {
    "byte", "dqword", "dword", "fword", "oword", "ptr", "pword", "qword", "real10", "real4",
    "real8", "sbyte", "sdword", "sword", "tbyte", "tword", "word", "xmmword", "xword", "ymmword",
    "yword", "zmmword", "zword",
};

// The registers without a number; those with one are told by RegisterFamily.
constexpr std::string_view kRegisters[] = {
    "ah", "al", "ax", "bh", "bl", "bp", "bpl", "bx", "ch", "cl", "cs", "cx", "dh", "di", "dil",
    "dl", "ds", "dx", "eax", "ebp", "ebx", "ecx", "edi", "edx", "eip", "es", "esi", "esp", "fs",
    "gs", "ip", "rax", "rbp", "rbx", "rcx", "rdi", "rdx", "rip", "rsi", "rsp", "si", "sil", "sp",
    "spl", "ss", "st",
};
// clang-format on

constexpr bool Sorted(std::span<const std::string_view> words) {
  return std::adjacent_find(words.begin(), words.end(), std::greater_equal<>()) == words.end();
}
static_assert(Sorted(kMnemonics) && Sorted(kSizes) && Sorted(kRegisters));

/// The registers named by a stem and a number: "xmm" 0 to 31, "r" 8 to 15 with a size suffix.
struct RegisterFamily {
  std::string_view stem;
  unsigned first;
  unsigned last;
  std::string_view suffixes;  // letters that may follow the number
};

constexpr RegisterFamily kFamilies[] = {
    {"bnd", 0, 3, ""},  {"cr", 0, 15, ""},    {"dr", 0, 15, ""},  {"k", 0, 7, ""},
    {"mm", 0, 7, ""},   {"r", 8, 15, "bwdl"}, {"st", 0, 7, ""},   {"tr", 0, 7, ""},
    {"xmm", 0, 31, ""}, {"ymm", 0, 31, ""},   {"zmm", 0, 31, ""},
};

constexpr std::size_t Longest(std::span<const std::string_view> words) {
  std::size_t longest = 0;
  for (const std::string_view word : words) {
    longest = std::max(longest, word.size());
  }
  return longest;
}

// Each table is kept under half full, so that a lookup takes a step or two.
using MnemonicSet = WordSet<4096, std::max(Longest(kMnemonics), Longest(kSizes))>;

constexpr MnemonicSet MakeMnemonicSet() {
  MnemonicSet set;
  set.AddEach(kMnemonics, 1);
  set.AddEach(kSizes, 1);
  return set;
}

constexpr MnemonicSet kMnemonicSet = MakeMnemonicSet();
static_assert(kMnemonicSet.Sparse());

constexpr std::size_t LongestNumberedRegister() {
  std::size_t longest = 0;
  for (const RegisterFamily& family : kFamilies) {
    longest = std::max(longest, family.stem.size() + 2 + (family.suffixes.empty() ? 0 : 1));
  }
  return longest;
}

using OperandSet =
    WordSet<1024, std::max({Longest(kRegisters), Longest(kSizes), LongestNumberedRegister()})>;

constexpr OperandSet MakeOperandSet() {
  OperandSet set;
  set.AddEach(kRegisters, 1);
  set.AddEach(kSizes, 1);
  // Each register of a family by its name: the number without a leading zero, and each suffix.
  for (const RegisterFamily& family : kFamilies) {
    for (unsigned number = family.first; number <= family.last; ++number) {
      std::array<char, 8> name{};
      std::size_t size =
          std::copy(family.stem.begin(), family.stem.end(), name.begin()) - name.begin();
      if (number >= 10) {
        name[size++] = static_cast<char>('0' + number / 10);
      }
      name[size++] = static_cast<char>('0' + number % 10);
      set.Add({name.data(), size}, 1);
      for (const char suffix : family.suffixes) {
        name[size] = suffix;
        set.Add({name.data(), size + 1}, 1);
      }
    }
  }
  return set;
}

constexpr OperandSet kOperandSet = MakeOperandSet();
static_assert(kOperandSet.Sparse());

/// True if the word from BEGIN to END in TEXT (not empty) is an instruction mnemonic, a prefix, a
/// directive or a size keyword, in any case.
bool IsMnemonicAt(std::string_view text, std::size_t begin, std::size_t end) {
  return kMnemonicSet.MayHold(text[begin], end - begin) && kMnemonicSet.Find(text, begin, end) != 0;
}

/// True if the word from BEGIN to END in TEXT (not empty) is a register or a size keyword, in any
/// case.
bool IsOperandAt(std::string_view text, std::size_t begin, std::size_t end) {
  return kOperandSet.MayHold(text[begin], end - begin) && kOperandSet.Find(text, begin, end) != 0;
}

/// True if the line whose mnemonic is WORD defines a macro or a structure: its operands are names
/// and parameters.
bool DefinesNames(std::string_view word) {
  return IsWord(word, "macro") || IsWord(word, "struc");
}

}  // namespace

bool IsMnemonicWord(std::string_view word) {
  return !word.empty() && IsMnemonicAt(word, 0, word.size());
}

bool IsOperandWord(std::string_view word) {
  return !word.empty() && IsOperandAt(word, 0, word.size());
}

void LetterCaser::Recase(std::span<char> word) const {
  // One loop for each case, so that the change is inlined rather than called through a pointer.
  if (to_ == Layout::LetterCase::kLower) {
    std::transform(word.begin(), word.end(), word.begin(), common::AsciiLower);
  } else {
    std::transform(word.begin(), word.end(), word.begin(), common::AsciiUpper);
  }
}

void LetterCaser::ChangeMnemonic(std::span<char> text, std::size_t begin, std::size_t end) const {
  if (begin != end && IsMnemonicAt({text.data(), text.size()}, begin, end)) {
    Recase(text.subspan(begin, end - begin));
  }
}

void LetterCaser::ChangeOperands(std::span<char> text) const {
  const std::string_view view(text.data(), text.size());
  for (std::size_t i = 0; i < view.size();) {
    // Words first, as most characters are in them; quotes and '<' are no label characters.
    if (IsLabelChar(view[i])) {
      std::size_t end = i + 1;
      while (end < view.size() && IsLabelChar(view[end])) {
        ++end;
      }
      // A number is no register; the first character rules out most other words.
      if ((view[i] < '0' || view[i] > '9') && IsOperandAt(view, i, end)) {
        Recase(text.subspan(i, end - i));
      }
      i = end;
    } else if (IsQuote(view[i])) {
      i = SkipString(view, i);
    } else if (view[i] == '<') {
      i = SkipTextLiteral(view, i);
    } else {
      ++i;
    }
  }
}

void LetterCaser::Change(std::span<char> line, const LineInfo& info, bool head_only) {
  const auto span_of = [line](Span span) {
    return line.subspan(span.begin, span.end - span.begin);
  };
  switch (info.kind) {
    case LineKind::kCode: {
      ChangeMnemonic(line, info.prefix.begin, info.prefix.end);
      ChangeMnemonic(line, info.mnemonic.begin, info.mnemonic.end);
      ChangeMnemonic(line, info.mnemonic2.begin, info.mnemonic2.end);
      const std::span<char> mnemonic = span_of(info.mnemonic);
      operands_ = !DefinesNames({mnemonic.data(), mnemonic.size()});
      if (operands_ && !head_only) {
        ChangeOperands(span_of(info.operands));
      }
      return;
    }
    case LineKind::kAsWritten: {
      operands_ = false;
      // The directive that opens a conditional or listing line, "end if" and "else if" whole;
      // preprocessor words ("%define", "#include") and braces keep theirs.
      const std::span<char> code = span_of(info.code);
      const std::string_view text(code.data(), code.size());
      const std::size_t first_end = WordEnd(text);
      if (text.empty() || text[0] == '%' || text[0] == '#') {
        return;
      }
      ChangeMnemonic(code, 0, first_end);
      const std::string_view first = text.substr(0, first_end);
      const std::string_view rest = TrimLeft(text.substr(first_end));
      if ((IsWord(first, "end") || IsWord(first, "else")) &&
          IsWord(rest.substr(0, WordEnd(rest)), "if")) {
        ChangeMnemonic(code, text.size() - rest.size(), text.size() - rest.size() + 2);
      }
      return;
    }
    case LineKind::kContinuation:
      if (operands_ && !head_only) {
        ChangeOperands(span_of(info.code));
      }
      return;
    case LineKind::kBracket:
      operands_ = false;
      return;
    default:
      return;
  }
}

}  // namespace sasm
