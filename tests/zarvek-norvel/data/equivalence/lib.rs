/// Reads a number.
pub fn read(text: &str) -> i32 {
    let n: i32 = text.parse().unwrap();
    /* nested /* comment */ here */
    n
}
