public class Main {
  // Prints its argument count.
  public static void main(String[] args) {
    int n = args.length;
    System.out.println(n);
  }
}
