package main

import "fmt"

// main prints twice.
func main() {
	x := 1
	fmt.Println(x)
	fmt.Println("done", x)
}
